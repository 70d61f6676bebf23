#pragma once

#include <juce_core/juce_core.h>

// Appends one line to the product's daily log file:
//   code:::message:::sourceFileName:::line:::<CR LF>
// under <local application data>/Kandrossa/<productName>/<dd-mm-YYYY>.txt, the date being
// that of the process's first line. Lines with a code below -50 are dropped. Callable from
// any thread; each line goes out in one write so concurrent lines never interleave.
// Failures are swallowed: logging must never disturb the caller.
void writeLog (int code, const juce::String& message, const char* sourceFile, int line, const std::string& productName);

// Logs with the calling source file and line.
#define VELLMORIN_LOG(code, message, productName) writeLog ((code), (message), __FILE__, __LINE__, (productName))
