// The native dialogs: the one-button message and the two-button question with its defaults and
// its plugin seam.
#include <gtest/gtest.h>

#include "engine/Popup.h"
#include "game/NativeDialog.h"
#include "game/NativeMessage.h"
#include "tests/support/ScopedEnv.h"

namespace {

using game::NativeDialog;

// The plugin and the pending popups are static state shared by all tests, so the popups are
// cleared before each test and both are reset after it.
class NativeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::MessagePopup::Clear(); }
  void TearDown() override {
    // The plugin installed below captures a local of its test by reference, so it must not outlive
    // the test body, even when a failed ASSERT ends that early.
    NativeDialog::SetPlugin({});
    engine::MessagePopup::Clear();
  }
};

TEST_F(NativeDialogTest, AMessageHasOneOkButtonAndReturnsAtOnce) {
  game::NativeMessage("Pailtap", "Data saved.");
  const auto popups = engine::MessagePopup::Pending();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Pailtap");
  EXPECT_EQ(popups[0].text, "Data saved.");
  EXPECT_EQ(popups[0].button, "Ok");
}

TEST_F(NativeDialogTest, AQuestionCarriesItsLabelsAndThePortalAddressToThePlugin) {
  pailtap::test::ScopedEnv portal("PAILTAP_PORTAL_URL", "https://portal.test/");
  std::vector<std::string> shown;
  NativeDialog::SetPlugin([&](const NativeDialog& d) {
    shown = {d.Title(), d.Message(), d.YesButton(), d.NoButton(), d.urlString};
  });
  NativeDialog plain("Pailtap", "Rate the game?");
  plain.init();
  EXPECT_EQ(shown, (std::vector<std::string>{"Pailtap", "Rate the game?", "Yes", "No",
                                             "https://portal.test/"}));
  NativeDialog labelled("Pailtap", "Leave?", "Stay", "Go");
  labelled.SetUrlString("https://other.test/page");
  labelled.init();
  EXPECT_EQ(shown, (std::vector<std::string>{"Pailtap", "Leave?", "Stay", "Go",
                                             "https://other.test/page"}));
  // With a plugin installed the question goes to it alone: two init calls have left no popup
  // behind.
  EXPECT_TRUE(engine::MessagePopup::Pending().empty());

  // Without a plugin the engine's popup shows the question.
  NativeDialog::SetPlugin({});
  // This dialog was built while the plugin was installed, so the choice between plugin and popup
  // has to be made in init, not in the constructor.
  plain.init();
  ASSERT_EQ(engine::MessagePopup::Pending().size(), 1u);
  EXPECT_EQ(engine::MessagePopup::Pending()[0].text, "Rate the game?");
}

}  // namespace
