// GUI tests need an application object; they run on the offscreen platform
// unless a display is asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // module texts are formatted with '.'
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
