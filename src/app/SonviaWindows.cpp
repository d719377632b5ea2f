#include "SonviaWindows.h"

namespace sonvia {

SonviaWindows::SonviaWindows()
    : form1(std::make_unique<TForm1>()),
      form2(std::make_unique<TForm2>()),
      form3(std::make_unique<TForm3>()) {
  form1->AttachDialogs(form2.get(), form3.get());
}

SonviaWindows::~SonviaWindows() {
  form3.reset();
  form2.reset();
  form1.reset();
}

}  // namespace sonvia
