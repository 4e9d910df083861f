#pragma once
// The log of the output layer (exports, printouts): the system's own texts of failures the user is told
// about in Portuguese ("zelmora.output").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(zelOutput)
