// Why a copy job cannot start, as Mirvane's windows say it: the main window when the job refuses
// its settings, and the copy settings dialog when it refuses to store a value the job would
// refuse, so that both say it in the same words.
#pragma once

#include <QString>

#include "copier/core/copy_job.h"

namespace copier::gui {

QString AllocationErrorText();

// The warning text for a refusal; empty for RefusalReason::None.
QString RefusalText(RefusalReason reason);

} // namespace copier::gui
