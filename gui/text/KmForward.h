#pragma once

// Forward declarations of the text model's classes, for headers that only point to them.

class KmCharFormat;
class KmDocumentValidater;
class KmTextCursor;
class KmTextDocument;
class KmTextFormat;
class KmTextLayoutEngine;
