#pragma once
#include <cstdint>

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vorlix {

// The web site the about box names and opens.
extern const char* const kVorlixWebAddress;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* Button1 = nullptr;
};

// Shows the about box with Text as its caption and product name; returns 1 for
// "ok" (or Escape) and 4 for the web button.
uint16_t ShowAboutBox(const QString& text, QWidget* parent = nullptr);

} // namespace vorlix
