#pragma once
// The one start-up of the map side: makes the model's managers known to the kernel set-ups,
// starts the graphics layer, hands the model its rich-text to plain-text conversion and
// registers the map side's texts. Repeated calls do nothing.

void LMDocumentStartup();
