// The last entry of every process list: it swallows what reaches it.
#pragma once

#include "engine/Action.h"

class CActionEnd : public CAction {
 public:
  CActionEnd();
  const char* GetTitle() override;

 private:
  std::string m_strTitle = "Stop";
};
