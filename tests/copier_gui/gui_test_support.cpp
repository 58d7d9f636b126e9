#include "tests/copier_gui/gui_test_support.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <QAbstractButton>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace guitest {

namespace {

// One application for the whole test program, made before the first test and on the offscreen
// platform unless the caller chose another one.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt keeps the file dialogs' history in the config folder: give it one of its own so
        // the tests never touch the user's.
        configFolder_ = new testsupport::TempFolder;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configFolder_->Path()));
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        static int argc = 1;
        static char name[] = "copier_gui_tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete application_;
        application_ = nullptr;
        delete configFolder_;
        configFolder_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
    testsupport::TempFolder* configFolder_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

ModalScript::ModalScript() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalScript::~ModalScript() {
    timer_.stop();
}

void ModalScript::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    if (modal == answering_) {
        // An answer that did not close its dialog would leave the test waiting for ever.
        if (answeredAt_.elapsed() > 5000) {
            ADD_FAILURE() << "dialog " << modal->metaObject()->className()
                          << " stayed open after its answer";
            answering_ = nullptr;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        return;
    }
    if (next_ < steps_.size() && modal->inherits(steps_[next_].className)) {
        answering_ = modal;
        answeredAt_.start();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // The same dialog object may be shown again later (the window keeps its file
            // dialogs), so it counts as a new one once it has closed.
            QObject::connect(
                dialog, &QDialog::finished, &timer_,
                [this, dialog] {
                    if (answering_ == dialog)
                        answering_ = nullptr;
                },
                Qt::SingleShotConnection);
        }
        const Step& step = steps_[next_++];
        step.answer(modal);
        return;
    }
    unexpected_ << QString::fromLatin1(modal->metaObject()->className());
    ADD_FAILURE() << "unexpected modal dialog " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\"";
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void ClickMessageBoxButton(QWidget* messageBox, int standardButton) {
    auto* box = qobject_cast<QMessageBox*>(messageBox);
    ASSERT_NE(box, nullptr);
    QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
    ASSERT_NE(button, nullptr);
    button->click();
}

void ChooseFile(QWidget* fileDialog, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(fileDialog);
    ASSERT_NE(dialog, nullptr);
    // selectFile leaves the name field alone while it has the focus, so the path is typed
    // into the field as a user would.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->setText(path);
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the name as a user would
}

void CancelDialog(QWidget* dialog) {
    auto* d = qobject_cast<QDialog*>(dialog);
    ASSERT_NE(d, nullptr);
    d->reject();
}

void WriteJpeg(const std::string& path, int width, int height, int seed) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + seed * 31) & 0xFF, (y * 5 + seed * 17) & 0xFF,
                                (x + y + seed * 53) & 0xFF));
    ASSERT_TRUE(image.save(QFile::decodeName(QByteArray::fromStdString(path)), "JPEG", 90)) << path;
}

std::string Fixture(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name;
}

std::vector<std::string> DescribeTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    if (!fs::exists(root))
        return lines;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            lines.push_back(relative + "/");
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                                static_cast<uInt>(bytes.size()));
        lines.push_back(relative + "\t" + std::to_string(bytes.size()) + "\t" +
                        std::to_string(crc));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace guitest
