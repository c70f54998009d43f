// Read-back check of a written .xlsx: catches workbooks that the writer reported as
// saved although a part of it, or the file itself, came out short (a write failed unnoticed).
#pragma once

namespace varnodek {

// Reads the archive open on fd: every entry must inflate to its recorded size and CRC,
// and every XML part must end with its root element's closing tag. Returns 0 when the
// workbook is whole, otherwise an errno value (EIO for a damaged archive).
int checkWorkbookFile(int fd);

}  // namespace varnodek
