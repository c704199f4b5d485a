// The end of the session on the Qt backend: stop signals and the session manager's "die" close
// the program as its exit entry does.
#include <csignal>

#include <QTimer>

#include "tests/qt/qt_test_support.h"

namespace {

using qt_test::QtBackend;

class QtSessionEnd : public QtBackend {
 protected:
  TForm* NewMainForm() {
    TForm* main = nullptr;
    app_->CreateForm(main);
    main->SetClientWidth(100);
    main->SetClientHeight(65);
    return main;
  }
  // Ends a run that a test's signal failed to end, so that a failure cannot hang the suite.
  void Watchdog() {
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] { app_->Terminate(); });
    watchdog_.start(5000);
  }

 private:
  QTimer watchdog_;
};

class QtStopSignal : public QtSessionEnd, public testing::WithParamInterface<int> {};

TEST_P(QtStopSignal, ClosesThroughTheCloseQueryAndEndsTheRun) {
  TForm* main = NewMainForm();
  int queries = 0;
  main->OnCloseQuery = [&](TObject*, bool& can) {
    ++queries;
    can = true;
  };
  const int signal = GetParam();
  QTimer::singleShot(20, [signal] { ::raise(signal); });
  Watchdog();
  app_->Run();
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(app_->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Signals, QtStopSignal, testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST_F(QtSessionEnd, ARefusedCloseGoesOnAndALaterSignalAsksAgain) {
  TForm* main = NewMainForm();
  int queries = 0;
  bool running_after_refusal = false;
  main->OnCloseQuery = [&](TObject*, bool& can) {
    ++queries;
    can = queries >= 2;
  };
  QTimer::singleShot(20, [] { ::raise(SIGTERM); });
  QTimer::singleShot(300, [&] {
    running_after_refusal = !app_->Terminated();
    ::raise(SIGTERM);
  });
  Watchdog();
  app_->Run();
  EXPECT_TRUE(running_after_refusal);
  EXPECT_EQ(queries, 2);
  EXPECT_TRUE(app_->Terminated());
}

TEST_F(QtSessionEnd, ASecondSignalWhileClosingEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TForm* main = NewMainForm();
        // The close hangs (as a write error's box would, unanswered): the second request
        // must not wait for it.
        main->OnCloseQuery = [](TObject*, bool& can) {
          ::raise(SIGTERM);
          can = true;
        };
        QTimer::singleShot(20, [] { ::raise(SIGTERM); });
        app_->Run();
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST_F(QtSessionEnd, TheSessionManagersQuitRunsTheCloseQueryFirst) {
  TForm* main = NewMainForm();
  int queries = 0;
  main->OnCloseQuery = [&](TObject*, bool& can) {
    ++queries;
    can = true;
  };
  QTimer::singleShot(20, [] {
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
  });
  Watchdog();
  app_->Run();
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(app_->Terminated());
}

}  // namespace
