#pragma once
// A count of the changes after which what objects at rest keep may read otherwise: an object
// woken (its snapshot may change from then on), one destroyed at rest (its address may come
// back as another object), or a record written at rest by its own class. What is worked out
// from records at rest alone may be kept while the count stands.

#include <cstdint>

uint64_t SXRestChanges();
void SXNoteRestChange();
