/*
 * Defines the base destructor, which runs after the subclass's own has finished.
 */
#include "gui/app/KmPaintDevice.h"

KmPaintDevice::~KmPaintDevice() = default;
