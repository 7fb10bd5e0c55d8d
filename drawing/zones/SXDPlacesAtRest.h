#pragma once
// The places of zones at rest are kept between reads (see CSXDActiveZone::GetPlacedOrigin) while
// nothing counted by SXRestChanges happens. A zone at rest whose own class writes a new place
// into what it keeps (while the open's step lets it) tells so first: the kept places of the
// chains through it are forgotten. A zone kept by none of them changes none of them.

class CSXDActiveZone;

void SXDForgetPlacesThrough(const CSXDActiveZone* zone);
