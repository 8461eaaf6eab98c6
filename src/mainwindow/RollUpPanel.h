#pragma once
#include <QFrame>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vorlix {

// A panel with a caption header. With a roll button it rolls up (only the header
// stays) and down again by the button or a click on the header.
class RollUpPanel : public QFrame {
    Q_OBJECT
public:
    RollUpPanel(const QString& caption, bool rollButton, QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);
    void setCaptionBold(bool bold);

    // The area below the header; put the panel's controls in here.
    QWidget* body() const { return body_; }

    bool isRolled() const { return rolled_; }
    // Emits OnRolled when the state changes.
    void setRolled(bool rolled);
    // Height of the open panel; -1 lets the layout decide.
    void setOpenHeight(int height);
    int openHeight() const { return openHeight_; }
    int headerHeight() const;

    QToolButton* rollButton() const { return button_; }

signals:
    void OnRolled(vorlix::RollUpPanel* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHeight();
    void updateButton();

    QWidget* header_ = nullptr;
    QLabel* label_ = nullptr;
    QToolButton* button_ = nullptr;
    QWidget* body_ = nullptr;
    bool rolled_ = false;
    int openHeight_ = -1;
    int splitterSize_ = -1;
};

} // namespace vorlix
