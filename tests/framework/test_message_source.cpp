#include <gtest/gtest.h>

#include "framework/MessageSource.h"

// The innermost module and the innermost file head a message; leaving a
// scope gives the outer ones back.
TEST(MessageSource, TheInnermostModuleAndFileHeadAMessage) {
  EXPECT_EQ(CMessageSource::Framed("Ready."), "Ready.");
  {
    CMessageSource run("Wave File (step 1)");
    EXPECT_EQ(CMessageSource::Framed("No file selected."), "Wave File (step 1): No file selected.");
    {
      const CMessageSource about = CMessageSource::AboutFile("/home/u/rec.wav");
      CMessageSource warn("Wave File (step 1)");
      CMessageSource none("");
      EXPECT_EQ(CMessageSource::Current(), "Wave File (step 1), /home/u/rec.wav");
      CMessageSource other("Gain Control (step 2)");
      EXPECT_EQ(CMessageSource::Current(), "Gain Control (step 2), /home/u/rec.wav");
    }
    EXPECT_EQ(CMessageSource::Current(), "Wave File (step 1)");
  }
  EXPECT_EQ(CMessageSource::Current(), "");
  const CMessageSource fileOnly = CMessageSource::AboutFile("/tmp/x.png");
  EXPECT_EQ(CMessageSource::Framed("Failed to open file"), "/tmp/x.png: Failed to open file");
}

TEST(MessageSource, AReasonGoesBeforeTheFullStop) {
  EXPECT_EQ(CMessageSource::WithReason("The output file could not be opened.", "Permission denied"),
            "The output file could not be opened (Permission denied).");
  EXPECT_EQ(CMessageSource::WithReason("Failed to open file", "Is a directory"), "Failed to open file (Is a directory)");
  EXPECT_EQ(CMessageSource::WithReason("Failed to open file", ""), "Failed to open file");
}
