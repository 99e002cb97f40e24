#pragma once

#include "platform/front_end.h"
#include "platform/qt/shown_report.h"

#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace kestrelbay {

// The events window as a QWidget: the report in a read-only text view, a
// rule, and the three buttons at the bottom left, laid out by hand as
// focusWindowLayout says.
class QtEventsWindow final : public QWidget, public EventsWindowView {
    Q_OBJECT

  public:
    QtEventsWindow(const EventsWindowTexts& texts, EventsWindowEvents& events);
    ~QtEventsWindow() override;

    void showReport(const std::string& report) override;
    bool isOpen() const override;
    // The menu must be a QtMenu (a front end is only handed its own) and
    // outlive the window, or be taken away first.
    void setCommands(MenuView* menu, const std::string& notice) override;
    void present() override;
    OwnWindow ownWindow() const override;
    void whenActive(OwnWindowRaiser::Done done) override;

    QPlainTextEdit* textView() const { return textView_; }
    QFrame* separator() const { return separator_; }
    // The steal test, Clear Events, Export.
    const std::array<QPushButton*, 3>& buttons() const { return buttons_; }
    // Absent without commands.
    QMenuBar* commandBar() const { return menuBar_; }
    QLabel* standaloneNotice() const { return notice_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeControls();

    EventsWindowEvents& events_;
    // The controls are children of this widget, which deletes them.
    QPlainTextEdit* textView_ = nullptr;
    ShownReport shownReport_;
    QFrame* separator_ = nullptr;
    std::array<QPushButton*, 3> buttons_{};
    QMenuBar* menuBar_ = nullptr;
    QLabel* notice_ = nullptr;
};

} // namespace kestrelbay
