#pragma once

// Forward declarations of the runtime core's classes, for headers that only point to them.

class KmByteArray;
class KmClassRegistry;
class KmDebugMessage;
class KmDynamicProperties;
class KmEvent;
class KmEventSignalDispatch;
class KmFile;
class KmFileEngine;
class KmFileEngineHandler;
class KmGuardTable;
class KmIODevice;
class KmMetaClass;
class KmNativeFileEngine;
class KmObject;
class KmPoint;
class KmPointF;
class KmPropertyAccessor;
class KmPropertyTable;
class KmRect;
class KmRectF;
class KmResourceFileEngine;
class KmRttiObject;
class KmSize;
class KmSizeF;
class KmSlotReceiver;
class KmString;
class KmStringList;
class KmTrackedPtrTable;
class KmVariant;
class KmWeakPtrBase;

template <class... Args>
class KmConnection;
template <class Key, class Value, class Less>
class KmMap;
template <class... Args>
class KmSignal;
template <class T>
class KmTrackedPtr;
template <class T>
class KmWeakPtr;

// Declared by the layers above and only pointed to here.
class KmGraphicsItem;
