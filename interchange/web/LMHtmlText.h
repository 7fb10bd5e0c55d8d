#pragma once
// Text and links as the web exports write them into their pages: every character that could
// end a text or an attribute early is escaped, and a link leads only where a page may safely
// point.

#include "framework/core/SXString.h"

// Text of an element: a line end (CR LF or LF) becomes "<BR>", a tab four non-breaking blanks,
// and & < > " ' their character references.
SXString HtmlEscape(SXStringView text);

// A value inside a double-quoted attribute: & < > " ' as references, a line end (CR LF, CR or
// LF) as "&#10;", so that a tooltip keeps its lines.
SXString HtmlAttribute(SXStringView text);

// The link a page may carry in an HREF, not yet escaped: an http, https, ftp or mailto address,
// a fragment, or a relative path. Blanks and control characters around it are dropped (as a
// browser drops them); anything with another scheme, or with a control character inside, gives
// the empty text.
SXString LMSafeHref(SXStringView link);

struct HyperLinkRecord;
// The HREF of a topic's link in a page, before escaping: a web address without a scheme is an
// http address and an e-mail address a mailto link (as the program opens them), a file or
// folder path uses "/"; then the rule of LMSafeHref. Topic links give the empty text.
SXString LMWebLinkOf(const HyperLinkRecord& record);
