/*
 * Gives listeners that do not override reportsEdits the answer false.
 */
#include "gui/text/KmDocumentValidater.h"

KM_DEFINE_ABSTRACT_CLASS(KmDocumentValidater, KmRttiObject, kmTag("DVER"))
KM_REGISTER_CLASS(KmDocumentValidater)

bool KmDocumentValidater::reportsEdits() const
{
    return false;
}
