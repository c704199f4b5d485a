// The about window: one editable text with the program's description and history.
#pragma once

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TFormvajon : public TForm {
 public:
  explicit TFormvajon(TComponent* AOwner);
  TMemo* Memo1;
};

extern TFormvajon* Formvajon;

/// The text shown in the about window, one UTF-8 string per line.
const std::vector<std::string>& AboutText();
