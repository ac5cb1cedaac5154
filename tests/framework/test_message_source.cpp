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

// A text that names its own module is headed by the step and the file only,
// so the module is not named twice; any other text keeps the full heading.
TEST(MessageSource, ATextThatNamesItsModuleIsNotHeadedByItAgain) {
  const struct {
    const char* szWho;
    const char* szText;
    const char* szFramed;
  } cases[] = {
      {"FAX Receiver (step 2), /home/u/rec.wav", "The FAX Receiver requires a DSP DOUBLE data.",
       "Step 2, /home/u/rec.wav: The FAX Receiver requires a DSP DOUBLE data."},
      {"FAX Receiver (step 2)", "The FAX Receiver's clock factor must lie between 0.99 and 1.01.",
       "Step 2: The FAX Receiver's clock factor must lie between 0.99 and 1.01."},
      {"FAX Receiver (step 12)", "FAX Receiver: saved /tmp/c.png", "Step 12: FAX Receiver: saved /tmp/c.png"},
      {"FAX Receiver", "The FAX Receiver takes an IOC of 576 or 288.", "The FAX Receiver takes an IOC of 576 or 288."},
      {"FAX Receiver, /tmp/c.png", "The FAX Receiver could not save it.", "/tmp/c.png: The FAX Receiver could not save it."},
      // Another module, a longer name or a name inside the text: the heading stays.
      {"SSTV Receiver (step 3)", "The FAX Receiver requires a DSP DOUBLE data.",
       "SSTV Receiver (step 3): The FAX Receiver requires a DSP DOUBLE data."},
      {"Wave File (step 1)", "Wave Files are read whole.", "Wave File (step 1): Wave Files are read whole."},
      {"Wave File (step 1)", "This module requires an input; the Wave File is first.",
       "Wave File (step 1): This module requires an input; the Wave File is first."},
      {"Squelch Control (step 2)", "The Squelch", "Squelch Control (step 2): The Squelch"},
  };
  for (const auto& c : cases) EXPECT_EQ(CMessageSource::Framed(c.szWho, c.szText), c.szFramed) << c.szWho;
  EXPECT_EQ(CMessageSource::Speaker("FAX Receiver", 2), "FAX Receiver (step 2)");
  EXPECT_EQ(CMessageSource::Speaker("FAX Receiver", 0), "FAX Receiver");
}
