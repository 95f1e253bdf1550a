#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace zuvo::host {

// The program's top-level window. Qt registers the native window class and runs the message
// loop; this class keeps the window's life cycle: created hidden at a DPI-scaled place, one child
// content that fills it, and the end of the program when it closes.
class Win32Window : public QWidget {
    Q_OBJECT
  public:
    Win32Window();
    ~Win32Window() override;

    // Origin and size in logical (96-dpi) pixels. Replaces any window made before. The window
    // stays hidden. False when the on-created hook fails.
    bool create(const QString& title, QPoint origin, QSize size);
    // Shows the window normally; returns whether it was visible before.
    bool showWindow();
    void setChildContent(QWidget* content);
    QWidget* childContent() const { return child_; }
    // The client rectangle in physical pixels.
    QRect clientArea() const;
    void setQuitOnClose(bool quit) { quitOnClose_ = quit; }
    // Runs the on-destroying hook once and ends the program when quit-on-close is set.
    void destroyWindow();

  protected:
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}

    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The window system told us the user's colours or fonts changed.
    virtual void colorizationChanged();
    virtual void fontsChanged() {}

  private:
    QPointer<QWidget> child_;
    bool quitOnClose_ = false;
    bool created_ = false;
};

}  // namespace zuvo::host
