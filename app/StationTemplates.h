// Documents ready to receive: a sound card in, a receiver that saves every
// picture in the user's Pictures/Quib folder, and a waterfall to tune by.
// File > New from Template makes them; press Run and the station listens.
#pragma once

class CQuibDoc;

enum class EStationTemplate { SSTV, FAX };

// The template's name on the menu: "SSTV station", "FAX station".
const char* StationTemplateName(EStationTemplate e);

// Fills a new document's process list (before its End) and numbers it; the
// panels are not made (the caller makes them once the document's frame shows).
void FillStationTemplate(CQuibDoc& doc, EStationTemplate e);
