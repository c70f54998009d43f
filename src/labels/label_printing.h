// Labels on a printer through Qt Print Support (the system's printers via CUPS). Kept out
// of the labels library: Qt Print Support brings Qt Widgets, which the command line must
// not link; the window links this, the command line writes PDFs with label_document.h.
#pragma once

#include <QString>

#include "labels/label_document.h"

class QPrinter;

namespace varnodek::labels {

// Sets the printer's page to the job's (the label's size for a roll, the paper for a
// sheet), whole page, no margins, and prints every label. A printer of a resolution a
// label can be laid out for (72..2400 dpi) gets the symbols fitted to its own dots. Empty
// when the job went to the printer, else the reason; nothing is printed when a label
// cannot be.
QString printLabels(QPrinter& printer, const LabelJob& job);

}  // namespace varnodek::labels
