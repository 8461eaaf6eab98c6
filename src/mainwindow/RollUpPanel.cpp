/*
 * A framed panel with a header and a body widget below it, in which callers put the panel's
 * controls. The header shows the caption on the palette's highlight colours and, when asked for, a
 * roll button. A button click, or a left-button release on the header or its label, flips the
 * state through setRolled. setRolled hides or shows the body, then applyHeight fixes the panel's
 * height and updateButton refreshes the arrow, accessible name and tooltip. In a splitter,
 * applyHeight also shifts space with one neighbour and keeps the open size in splitterSize_ to
 * give back later.
 */
#include "mainwindow/RollUpPanel.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlix {

RollUpPanel::RollUpPanel(const QString& caption, bool rollButton, QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    // Margins of 1 and no spacing keep the header and body flush against the frame. headerHeight
    // adds these margins back in.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("header"));
    // Without auto-fill the Window colour set below would not be painted behind the header.
    header_->setAutoFillBackground(true);
    QPalette pal = header_->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    header_->setPalette(pal);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(6, 2, 2, 2);
    label_ = new QLabel(caption, header_);
    // Plain text, so a caption with markup characters is shown as typed.
    label_->setTextFormat(Qt::PlainText);
    // The stretch of 1 gives the label all spare width and pushes the button to the right edge.
    headerLayout->addWidget(label_, 1);
    if (rollButton) {
        button_ = new QToolButton(header_);
        button_->setAutoRaise(true);
        button_->setFixedSize(18, 18);
        button_->setFocusPolicy(Qt::TabFocus);
        connect(button_, &QToolButton::clicked, this, [this] { setRolled(!rolled_); });
        headerLayout->addWidget(button_);
        // The filters go in only with a button, so a panel without one never rolls. The label
        // needs its own filter because clicks on it reach the label, not the header.
        header_->installEventFilter(this);
        label_->installEventFilter(this);
        header_->setCursor(Qt::PointingHandCursor);
    }
    // Through expandedTo in headerHeight, this minimum also sets the rolled height when the
    // header's size hint is smaller.
    header_->setMinimumHeight(22);
    layout->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    layout->addWidget(body_, 1);
    setAccessibleName(caption);
    // Sets the first arrow and names; it returns at once when there is no button.
    updateButton();
}

QString RollUpPanel::caption() const
{
    return label_->text();
}

void RollUpPanel::setCaption(const QString& caption)
{
    label_->setText(caption);
    setAccessibleName(caption);
    updateButton();
}

void RollUpPanel::setCaptionBold(bool bold)
{
    QFont f = label_->font();
    f.setBold(bold);
    label_->setFont(f);
}

int RollUpPanel::headerHeight() const
{
    const QMargins m = layout()->contentsMargins();
    // Example: a size hint of 20 is raised to the minimum of 22, plus margins 1 and 1, plus a
    // frame width of 1 on each side, gives 26.
    return header_->sizeHint().expandedTo(header_->minimumSize()).height() + m.top() + m.bottom() + 2 * frameWidth();
}

void RollUpPanel::setRolled(bool rolled)
{
    // Returning on no change means OnRolled fires only on real changes. It also keeps
    // splitterSize_ from being overwritten with the header height.
    if (rolled == rolled_)
        return;
    rolled_ = rolled;
    body_->setVisible(!rolled_);
    applyHeight();
    updateButton();
    emit OnRolled(this);
}

void RollUpPanel::setOpenHeight(int height)
{
    openHeight_ = height;
    applyHeight();
}

void RollUpPanel::applyHeight()
{
    // In a splitter the neighbour takes the room the rolled panel gives up, and
    // gives it back when the panel opens.
    if (auto* splitter = qobject_cast<QSplitter*>(parentWidget()); splitter && splitter->count() > 1) {
        const int index = splitter->indexOf(this);
        // The neighbour is the widget above, or the one below for the first widget. Only this pair
        // is resized; the others keep their sizes.
        const int other = index > 0 ? index - 1 : index + 1;
        QList<int> sizes = splitter->sizes();
        const int total = sizes[index] + sizes[other];
        if (total > 0) {
            if (rolled_) {
                splitterSize_ = sizes[index];
                sizes[index] = headerHeight();
            } else {
                // Example: with a total of 300 and a remembered 180, the panel gets 180 and the
                // neighbour 120. With nothing remembered (-1) it gets 100; with a total of only 80
                // it gets 80.
                sizes[index] = std::min(splitterSize_ > headerHeight() ? splitterSize_ : 100, total);
            }
            sizes[other] = total - sizes[index];
            splitter->setSizes(sizes);
        }
    }
    if (rolled_) {
        setFixedHeight(headerHeight());
    } else if (openHeight_ >= 0) {
        setFixedHeight(openHeight_);
    } else {
        // setFixedHeight pinned both minimum and maximum, so both are released when no open height
        // is set.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void RollUpPanel::updateButton()
{
    if (!button_)
        return;
    // A down arrow offers opening a rolled panel; an up arrow offers rolling an open one.
    button_->setArrowType(rolled_ ? Qt::DownArrow : Qt::UpArrow);
    const QString what = rolled_ ? QStringLiteral("ausklappen") : QStringLiteral("einklappen");
    button_->setAccessibleName(label_->text() + QLatin1Char(' ') + what);
    button_->setToolTip(button_->accessibleName());
}

bool RollUpPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only releases count, and only while the panel is enabled, so a disabled panel keeps its
    // state.
    if ((watched == header_ || watched == label_) && event->type() == QEvent::MouseButtonRelease && isEnabled()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            setRolled(!rolled_);
            // Consuming the release keeps the header or label from handling it as well.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vorlix
