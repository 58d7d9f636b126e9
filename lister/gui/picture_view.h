// The preview area: shows a picture at its own size, centred, clipped when it is larger than the
// area. The reduced image maker's last picture stays until the next one replaces it.
#pragma once

#include <QImage>
#include <QWidget>

namespace lister::gui {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    // Where the picture is drawn, in the widget's coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace lister::gui
