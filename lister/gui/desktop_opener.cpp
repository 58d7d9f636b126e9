#include "lister/gui/desktop_opener.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace lister::gui {

void OpenWithDesktop(const DesktopOpenRequest& request, QObject* context,
                     std::function<void(bool opened)> answered) {
    // No parent: a process object with one is killed when its parent goes (see the header).
    auto* process = new QProcess;
    process->setProgram(request.opener);
    process->setArguments({request.file});
    if (!request.workingFolder.isEmpty() && QDir(request.workingFolder).exists())
        process->setWorkingDirectory(request.workingFolder);
    // The program started inherits no pipe of ours, so it is not tied to this process's life;
    // what the opener says goes where this program's own messages go.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);

    auto told = std::make_shared<bool>(false);
    auto tell = [told, guard = QPointer<QObject>(context),
                 answered = std::move(answered)](bool opened) {
        if (*told)
            return;
        *told = true;
        if (guard)
            answered(opened);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, tell](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         tell(false);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int exitCode, QProcess::ExitStatus status) {
                         // An opener ended by a signal gave no answer: nothing is said then.
                         tell(status != QProcess::NormalExit || exitCode == 0);
                         process->deleteLater();
                     });
    QTimer::singleShot(request.answerTime, process, [tell] { tell(true); });
    process->start();
}

} // namespace lister::gui
