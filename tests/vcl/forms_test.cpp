// The application object's end of session, the minimised start and the modal rule, over the
// headless fake platform: what every backend shows of them is decided here.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "vcl/Forms.h"

namespace {

class FormsTest : public testing::Test {
 protected:
  TForm* NewForm() {
    auto* form = new TForm(&app);
    form->Handle();
    return form;
  }
  // The last input state each form's peer was told to show.
  int EnabledSyncs(TForm* form) const {
    return static_cast<int>(
        std::count(fakes.ui.syncs.begin(), fakes.ui.syncs.end(),
                   std::make_pair(static_cast<TWinControl*>(form), platform::Prop::Enabled)));
  }

  fakes::FakePlatform fakes;
  TApplication app;
};

// ---- End of session ---------------------------------------------------------------------------

TEST_F(FormsTest, EndSessionAsksEveryFormMainFirstAndEndsTheRun) {
  std::vector<std::string> asked;
  TForm* other = nullptr;
  TForm* main = nullptr;
  app.CreateForm(main);
  app.CreateForm(other);
  main->OnCloseQuery = [&](TObject*, bool& can) {
    asked.push_back("main");
    can = true;
  };
  other->OnCloseQuery = [&](TObject*, bool& can) {
    asked.push_back("other");
    can = true;
  };
  EXPECT_TRUE(app.EndSession());
  EXPECT_EQ(asked, (std::vector<std::string>{"main", "other"}));
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(app.EndSession());  // once ended, nothing is asked again
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(FormsTest, ARefusalOrAnErrorKeepsTheProgramGoing) {
  TForm* main = nullptr;
  app.CreateForm(main);
  app.SetTitle("Varnok");
  int asked = 0;
  main->OnCloseQuery = [&](TObject*, bool& can) {
    ++asked;
    can = asked > 2;
    if (asked == 2)
      throw Exception("/x/quorvex.ini に書き込めません");
  };
  EXPECT_FALSE(app.EndSession());  // refused
  EXPECT_FALSE(app.Terminated());
  EXPECT_FALSE(app.EndSession());  // raised: the error report shows it
  ASSERT_EQ(fakes.ui.error_boxes.size(), 1u);
  EXPECT_EQ(fakes.ui.error_boxes[0].caption, "Varnok");
  EXPECT_EQ(fakes.ui.error_boxes[0].text, "/x/quorvex.ini に書き込めません.");
  EXPECT_FALSE(app.Terminated());
  EXPECT_TRUE(app.EndSession());  // a later request, once the query agrees
  EXPECT_TRUE(app.Terminated());
}

TEST_F(FormsTest, QueryEndSessionStopsAtTheFirstRefusal) {
  TForm* main = nullptr;
  TForm* other = nullptr;
  app.CreateForm(main);
  app.CreateForm(other);
  bool other_asked = false;
  main->OnCloseQuery = [](TObject*, bool& can) { can = false; };
  other->OnCloseQuery = [&](TObject*, bool&) { other_asked = true; };
  EXPECT_FALSE(app.QueryEndSession());
  EXPECT_FALSE(other_asked);
  EXPECT_FALSE(app.Terminated());
}

// ---- Minimised start -------------------------------------------------------------------------

TEST_F(FormsTest, AMinimisedStartPutsTheApplicationAwayUntilAFormIsShown) {
  fakes.ui.start_minimized = true;
  TForm* main = nullptr;
  app.CreateForm(main);
  TForm* other = NewForm();
  bool seen = false;
  fakes.ui.Post([&] {
    seen = true;
    EXPECT_TRUE(app.Minimized());
    EXPECT_FALSE(main->Visible());  // away with the application
    EXPECT_TRUE(main->HandleAllocated());
    EXPECT_EQ(fakes.ui.minimize_calls, 1);
    // The tray's click shows the monitor window: the program comes back.
    main->Show();
    EXPECT_FALSE(app.Minimized());
    EXPECT_EQ(fakes.ui.restore_calls, 1);
    EXPECT_TRUE(main->Visible());
    EXPECT_FALSE(other->Visible());  // it was not shown before
    app.Terminate();
  });
  app.Run();
  EXPECT_TRUE(seen);
}

TEST_F(FormsTest, RestoreShowsWhatMinimizeHid) {
  TForm* shown = NewForm();
  TForm* hidden = NewForm();
  TForm* freed = NewForm();
  shown->Show();
  freed->Show();
  app.Minimize();
  EXPECT_FALSE(shown->Visible());
  EXPECT_FALSE(freed->Visible());
  freed->Free();  // gone meanwhile: not shown again, not touched
  app.Restore();
  EXPECT_TRUE(shown->Visible());
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(fakes.ui.minimize_calls, 1);
  EXPECT_EQ(fakes.ui.restore_calls, 1);
}

TEST_F(FormsTest, AnOrdinaryStartShowsTheMainForm) {
  TForm* main = nullptr;
  app.CreateForm(main);
  fakes.ui.Post([&] {
    EXPECT_TRUE(main->Visible());
    EXPECT_FALSE(app.Minimized());
    app.Terminate();
  });
  app.Run();
  EXPECT_EQ(fakes.ui.minimize_calls, 0);
}

// ---- The modal rule ----------------------------------------------------------------------------

TEST_F(FormsTest, WhileAFormIsModalNoOtherFormTakesInputHoweverItIsShown) {
  TForm* monitor = NewForm();  // hidden, as after its hide button
  TForm* about = NewForm();
  TForm* later = nullptr;
  bool checked = false;
  fakes.ui.on_modal = [&](TForm& form) {
    EXPECT_EQ(&form, about);
    EXPECT_TRUE(about->TakesInput());
    EXPECT_FALSE(monitor->TakesInput());
    // Shown from the tray while the about window is up: still no input.
    monitor->Show();
    EXPECT_FALSE(monitor->TakesInput());
    EXPECT_GE(EnabledSyncs(monitor), 1);  // its peer was told while it was hidden
    // A form whose window is made meanwhile reads the same.
    later = NewForm();
    EXPECT_FALSE(later->TakesInput());
    checked = true;
    about->Close();
    // Given back as the modal form hides, before the backend's loop ends.
    EXPECT_TRUE(monitor->TakesInput());
  };
  EXPECT_EQ(about->ShowModal(), mrCancel);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(monitor->TakesInput());
  EXPECT_TRUE(later->TakesInput());
  EXPECT_TRUE(about->TakesInput());
}

TEST_F(FormsTest, ADisabledFormStaysWithoutInputAfterTheShowing) {
  TForm* monitor = NewForm();
  monitor->SetEnabled(false);
  TForm* about = NewForm();
  about->ShowModal();
  EXPECT_FALSE(monitor->TakesInput());
  monitor->SetEnabled(true);
  EXPECT_TRUE(monitor->TakesInput());
}

TEST_F(FormsTest, TheEndOfTheRunEndsTheModalRuleToo) {
  TForm* monitor = NewForm();
  TForm* about = NewForm();
  // The run ends during the showing (the tray's exit entry): the backend's loop returns with
  // the form still up, and the showing ends all the same.
  fakes.ui.on_modal = [&](TForm&) { app.Terminate(); };
  EXPECT_EQ(about->ShowModal(), mrCancel);
  EXPECT_FALSE(about->Visible());
  EXPECT_TRUE(monitor->TakesInput());
}

}  // namespace
