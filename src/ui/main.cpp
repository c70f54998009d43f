// Program start: the application titled "Project", the main window, the event loop until
// the window closes.
#include "ui/host_application.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  varnodek::HostApplication app(argc, argv);
  varnodek::TForm1 form;
  form.show();
  return app.exec();
}
