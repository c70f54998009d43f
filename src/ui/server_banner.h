// The banner the 测量记录 and 电池档案 windows show above their lists when a server is
// configured but cannot be used: the bench's own data is shown, and why.
#pragma once

class QLabel;
class QWidget;

namespace varnodek {

namespace log {
struct ReadChoice;
}

// Hidden until shown.
QLabel* makeServerBanner(QWidget* parent);
// Shown for a fallback to the bench's own data, hidden otherwise; true when it is shown.
bool showServerBanner(QLabel* banner, const log::ReadChoice& choice);
// The banner shown says its reason again in the language now chosen.
void retranslateServerBanner(QLabel* banner);

}  // namespace varnodek
