#include "platform/gtk/gtk_app.h"

int main(int argc, char** argv) {
  return qf::run(argc, argv);
}
