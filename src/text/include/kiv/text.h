// The text core's front door: UTF-8 decoding, counting and cutting
// (utf8.h), the quoted form of texts in diagnostics and failure messages
// (quote.h), the encoders of the formats the libraries write (json.h,
// xml.h, roff.h, shell.h) and the reading of decimal numbers (decimal.h).
#pragma once

#include "kiv/text/decimal.h"
#include "kiv/text/json.h"
#include "kiv/text/quote.h"
#include "kiv/text/roff.h"
#include "kiv/text/shell.h"
#include "kiv/text/utf8.h"
#include "kiv/text/xml.h"
