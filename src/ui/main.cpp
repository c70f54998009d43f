// Program start: the application titled "Project" and the main window "Varnodek".
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Project");
  QMainWindow window;
  window.setWindowTitle("Varnodek");
  window.show();
  return app.exec();
}
