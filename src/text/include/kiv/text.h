// The text core's front door: UTF-8 decoding (utf8.h) and the quoted form
// of texts in diagnostics and failure messages (quote.h).
#pragma once

#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"
