#pragma once
// The CAN vendors' driver interfaces as the program reaches them: the types, status values
// and entry points of Kvaser CANlib, Vector XL, PEAK PCAN-Basic and ETAS BOA (OCI and CSI).
//
// The program links none of these libraries; daq/can_binding.h binds them at run time and
// declares forwarding functions under these names. This header declares no functions: it
// gives each vendor's entry points once, in resolve order, as a list macro
//   X(required, Result, unbound, name, params, args)
// from which the binding builds its tables and forwarding functions and the simulated
// libraries of this folder (sim/) their exports. `unbound` is what a forwarding function
// answers while its entry point is not bound.
//
// Parameter lists and result widths follow the vendors' published interfaces (a 32-bit
// status for Kvaser, PEAK and ETAS, a 16-bit one for Vector). The records that the
// hardware enumeration reads (XLdriverConfig, CSI_Tree, OCI_CANControllerCapabilities) are
// this layer's own, complete here, as are the frame, event and configuration records that the
// CAN channel handle passes (their members are the ones the handle fills or reads).
// XLdriverConfig's first word is the library version.
//
// Receive notifications are file descriptors: the handle that Vector's xlSetNotification
// returns carries a descriptor that becomes readable when frames wait (the library's own,
// closed with its port), and PEAK's receive event (CAN_SetValue, PCAN_RECEIVE_EVENT) is an
// eventfd that the program creates and the library signals, handed over as an int.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Kvaser CANlib ("canlib32.dll") ------------------------------------------------------
typedef int canStatus;
typedef int CanHandle;
#define canOK 0
#define canERR_PARAM (-1)
#define canERR_NOTFOUND (-3)
#define canERR_NOT_IMPLEMENTED (-32)  // also the answer of the two optional entry points while unbound
#define canVERSION_CANLIB32_VERSION 0
#define canVERSION_CANLIB32_PRODVER 1
#define canVERSION_CANLIB32_PRODVER32 2
// canGetChannelData items and the capability bit the enumeration reads.
#define canCHANNELDATA_CHANNEL_CAP 1
#define canCHANNELDATA_CARD_NUMBER 5
#define canCHANNELDATA_CHAN_NO_ON_CARD 6
#define canCHANNELDATA_CHANNEL_NAME 13
#define canCHANNELDATA_DEVDESCR_ASCII 26
#define canCHANNEL_CAP_CANFD 0x80000u
#define canERR_NOMSG (-2)
#define canERR_HARDWARE (-15)
// canOpenChannel flags.
#define canOPEN_ACCEPT_VIRTUAL 0x0020
#define canOPEN_CAN_FD 0x0400
// Message flags of canWrite and canRead; a CAN FD frame's length is its byte count.
#define canMSG_STD 0x0002u
#define canMSG_EXT 0x0004u
#define canFDMSG_FDF 0x010000u
#define canFDMSG_BRS 0x020000u
// Predefined bit rates of canSetBusParams and canSetBusParamsFd.
#define canBITRATE_1M (-1)
#define canBITRATE_500K (-2)
#define canBITRATE_250K (-3)
#define canBITRATE_125K (-4)
#define canBITRATE_100K (-5)
#define canBITRATE_62K (-6)
#define canBITRATE_50K (-7)
#define canBITRATE_83K (-8)
#define canBITRATE_10K (-9)
#define canFD_BITRATE_500K_80P (-1000)
#define canFD_BITRATE_1M_80P (-1001)
#define canFD_BITRATE_2M_80P (-1002)
#define canFD_BITRATE_4M_80P (-1003)
#define canFD_BITRATE_8M_60P (-1004)

#define KORDAL_KVASER_ENTRY_POINTS(X)                                                                               \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canBusOff, (const CanHandle hnd), (hnd))                                  \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canBusOn, (const CanHandle hnd), (hnd))                                   \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canClose, (const CanHandle hnd), (hnd))                                   \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canGetChannelData, (int channel, int item, void* buffer, size_t bufsize), \
    (channel, item, buffer, bufsize))                                                                               \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canGetErrorText, (canStatus err, char* buf, unsigned int bufsiz),         \
    (err, buf, bufsiz))                                                                                             \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canGetNumberOfChannels, (int* channelCount), (channelCount))              \
  X(1, void, (void)0, canInitializeLibrary, (void), ())                                                             \
  X(1, CanHandle, canERR_NOT_IMPLEMENTED, canOpenChannel, (int channel, int flags), (channel, flags))               \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canSetBusParams,                                                          \
    (const CanHandle hnd, long freq, unsigned int tseg1, unsigned int tseg2, unsigned int sjw, unsigned int noSamp, \
     unsigned int syncmode),                                                                                        \
    (hnd, freq, tseg1, tseg2, sjw, noSamp, syncmode))                                                               \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canWrite,                                                                 \
    (const CanHandle hnd, long id, void* msg, unsigned int dlc, unsigned int flag), (hnd, id, msg, dlc, flag))      \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canRead,                                                                  \
    (const CanHandle hnd, long* id, void* msg, unsigned int* dlc, unsigned int* flag, unsigned long* time),         \
    (hnd, id, msg, dlc, flag, time))                                                                                \
  X(1, canStatus, canERR_NOT_IMPLEMENTED, canReadWait,                                                              \
    (const CanHandle hnd, long* id, void* msg, unsigned int* dlc, unsigned int* flag, unsigned long* time,          \
     unsigned long timeout),                                                                                        \
    (hnd, id, msg, dlc, flag, time, timeout))                                                                       \
  X(1, unsigned int, 0u, canGetVersionEx, (unsigned int itemCode), (itemCode))                                      \
  X(0, canStatus, canERR_NOT_IMPLEMENTED, canSetBusParamsFd,                                                        \
    (const CanHandle hnd, long freq_brs, unsigned int tseg1_brs, unsigned int tseg2_brs, unsigned int sjw_brs),     \
    (hnd, freq_brs, tseg1_brs, tseg2_brs, sjw_brs))                                                                 \
  X(0, canStatus, canERR_NOT_IMPLEMENTED, canEnumHardwareEx, (int* channelCount), (channelCount))

// ---- Vector XL Driver Library ("vxlapi64.dll") -------------------------------------------
typedef short XLstatus;
typedef long XLportHandle;
typedef uint64_t XLaccess;
typedef void* XLhandle;
#define XL_SUCCESS 0
#define XL_ERROR 255                         // the answer while unbound
#define XL_BUS_COMPATIBLE_CAN 0x1u           // channelBusCapabilities: the channel speaks CAN
#define XL_BUS_CAPABILITY_CANFD 0x80000000u  // channelBusCapabilities: and CAN FD

typedef struct XLchannelConfig {
  char name[32];
  uint8_t hwType;
  uint8_t hwIndex;
  uint8_t hwChannel;
  uint8_t channelIndex;
  XLaccess channelMask;
  uint32_t channelCapabilities;
  uint32_t channelBusCapabilities;
} XLchannelConfig;

#define XL_CONFIG_MAX_CHANNELS 64
typedef struct XLdriverConfig {
  unsigned int dllVersion;  // major in bits 24-31, minor 16-23, build 0-15
  unsigned int channelCount;
  XLchannelConfig channel[XL_CONFIG_MAX_CHANNELS];
} XLdriverConfig;

#define XL_ERR_QUEUE_IS_EMPTY 10
#define XL_ERR_NOT_IMPLEMENTED 117
#define XL_ERR_INVALID_PORT 118
#define XL_ERR_INVALID_HANDLE 155
#define XL_INVALID_PORTHANDLE (-1)
#define XL_BUS_TYPE_CAN 1u
#define XL_INTERFACE_VERSION 3u
#define XL_INTERFACE_VERSION_V4 4u
#define XL_RECEIVE_MSG 1u    // XLevent tag of a received CAN frame
#define XL_TRANSMIT_MSG 10u  // XLevent tag of a classic frame handed to xlCanTransmit
#define XL_CAN_EV_TAG_TX_MSG 0x440u
#define XL_CAN_EXT_MSG_ID 0x80000000u  // in an identifier: a 29-bit one
#define XL_CAN_TXMSG_FLAG_EDL 0x1u
#define XL_CAN_TXMSG_FLAG_BRS 0x2u
#define XL_CAN_MAX_DATA_LEN 64

typedef struct XLcanFdConf {
  unsigned int arbitrationBitRate;
  unsigned int sjwAbr;
  unsigned int tseg1Abr;
  unsigned int tseg2Abr;
  unsigned int dataBitRate;
  unsigned int sjwDbr;
  unsigned int tseg1Dbr;
  unsigned int tseg2Dbr;
  unsigned char reserved;
  unsigned char options;
  unsigned char reserved1[2];
  unsigned int reserved2[5];
} XLcanFdConf;

// A frame of an event. This layer's record holds 64 data bytes, so that xlReceive delivers a
// CAN FD frame whole; `dlc` is its byte count.
typedef struct s_xl_can_msg {
  unsigned int id;
  unsigned short flags;
  unsigned short dlc;
  uint64_t res1;
  unsigned char data[XL_CAN_MAX_DATA_LEN];
} s_xl_can_msg;

typedef struct XLevent {
  unsigned char tag;
  unsigned char chanIndex;
  unsigned short transId;
  unsigned short portHandle;
  unsigned char flags;
  unsigned char reserved;
  uint64_t timeStamp;
  union {
    s_xl_can_msg msg;
  } tagData;
} XLevent;

// A CAN FD frame for xlCanTransmitEx; `dlc` is the data length code (0-15).
typedef struct XL_CAN_TX_MSG {
  unsigned int canId;
  unsigned int msgFlags;
  unsigned char dlc;
  unsigned char reserved[7];
  unsigned char data[XL_CAN_MAX_DATA_LEN];
} XL_CAN_TX_MSG;

typedef struct XLcanTxEvent {
  unsigned short tag;
  unsigned short transId;
  unsigned char channelIndex;
  unsigned char reserved[3];
  union {
    XL_CAN_TX_MSG canMsg;
  } tagData;
} XLcanTxEvent;

#define KORDAL_VECTOR_ENTRY_POINTS(X)                                                                               \
  X(1, XLstatus, XL_ERROR, xlActivateChannel,                                                                       \
    (XLportHandle portHandle, XLaccess accessMask, unsigned int busType, unsigned int flags),                       \
    (portHandle, accessMask, busType, flags))                                                                       \
  X(1, XLstatus, XL_ERROR, xlCanFdSetConfiguration,                                                                 \
    (XLportHandle portHandle, XLaccess accessMask, XLcanFdConf * pCanFdConf), (portHandle, accessMask, pCanFdConf)) \
  X(1, XLstatus, XL_ERROR, xlCanSetChannelBitrate,                                                                  \
    (XLportHandle portHandle, XLaccess accessMask, unsigned long bitrate), (portHandle, accessMask, bitrate))       \
  X(1, XLstatus, XL_ERROR, xlCanTransmit,                                                                           \
    (XLportHandle portHandle, XLaccess accessMask, unsigned int* messageCount, void* pMessages),                    \
    (portHandle, accessMask, messageCount, pMessages))                                                              \
  X(1, XLstatus, XL_ERROR, xlCloseDriver, (void), ())                                                               \
  X(1, XLstatus, XL_ERROR, xlClosePort, (XLportHandle portHandle), (portHandle))                                    \
  X(1, XLstatus, XL_ERROR, xlDeactivateChannel, (XLportHandle portHandle, XLaccess accessMask),                     \
    (portHandle, accessMask))                                                                                       \
  X(1, XLaccess, 0, xlGetChannelMask, (int hwType, int hwIndex, int hwChannel), (hwType, hwIndex, hwChannel))       \
  X(1, XLstatus, XL_ERROR, xlGetDriverConfig, (XLdriverConfig * pDriverConfig), (pDriverConfig))                    \
  X(1, XLstatus, XL_ERROR, xlOpenDriver, (void), ())                                                                \
  X(1, XLstatus, XL_ERROR, xlOpenPort,                                                                              \
    (XLportHandle * pPortHandle, char* userName, XLaccess accessMask, XLaccess* pPermissionMask,                    \
     unsigned int rxQueueSize, unsigned int xlInterfaceVersion, unsigned int busType),                              \
    (pPortHandle, userName, accessMask, pPermissionMask, rxQueueSize, xlInterfaceVersion, busType))                 \
  X(1, XLstatus, XL_ERROR, xlReceive, (XLportHandle portHandle, unsigned int* pEventCount, XLevent* pEventList),    \
    (portHandle, pEventCount, pEventList))                                                                          \
  X(1, XLstatus, XL_ERROR, xlSetNotification, (XLportHandle portHandle, XLhandle * pHandle, int queueLevel),        \
    (portHandle, pHandle, queueLevel))                                                                              \
  X(1, XLstatus, XL_ERROR, xlCanTransmitEx,                                                                         \
    (XLportHandle portHandle, XLaccess accessMask, unsigned int msgCnt, unsigned int* pMsgCntSent,                  \
     XLcanTxEvent* pXlCanTxEvt),                                                                                    \
    (portHandle, accessMask, msgCnt, pMsgCntSent, pXlCanTxEvt))

// ---- PEAK PCAN-Basic ("PCANBasic.dll") ---------------------------------------------------
typedef uint16_t TPCANHandle;
typedef uint32_t TPCANStatus;
typedef uint8_t TPCANParameter;
typedef uint16_t TPCANBaudrate;
typedef uint8_t TPCANType;
typedef uint8_t TPCANMessageType;
typedef char* TPCANBitrateFD;
typedef uint64_t TPCANTimestampFD;
#define PCAN_NONEBUS 0x00u
#define PCAN_ERROR_OK 0x00000u
#define PCAN_ERROR_NODRIVER 0x01000u  // the answer while unbound
#define PCAN_ERROR_ILLHW 0x01400u
#define PCAN_ERROR_ILLPARAMVAL 0x08000u
#define PCAN_ERROR_QRCVEMPTY 0x00020u
#define PCAN_ERROR_INITIALIZE 0x4000000u
#define PCAN_RECEIVE_EVENT 0x03u  // the buffer: an int, the eventfd the library signals
// Message types; a CAN FD frame's DLC is its data length code (0-15).
#define PCAN_MESSAGE_STANDARD 0x00u
#define PCAN_MESSAGE_EXTENDED 0x02u
#define PCAN_MESSAGE_FD 0x04u
#define PCAN_MESSAGE_BRS 0x08u
#define PCAN_API_VERSION 0x05u
#define PCAN_CHANNEL_CONDITION 0x0Du  // 4 bytes: one of the conditions below
#define PCAN_HARDWARE_NAME 0x0Eu      // text
#define PCAN_CHANNEL_FEATURES 0x16u   // 4 bytes: bit 0 CAN FD
#define PCAN_CHANNEL_UNAVAILABLE 0u
#define PCAN_CHANNEL_AVAILABLE 1u
#define PCAN_CHANNEL_OCCUPIED 2u
#define PCAN_CHANNEL_PCANVIEW 3u
#define FEATURE_FD_CAPABLE 0x01u

typedef struct TPCANMsg {
  uint32_t ID;
  TPCANMessageType MSGTYPE;
  uint8_t LEN;
  uint8_t DATA[8];
} TPCANMsg;

typedef struct TPCANTimestamp {
  uint32_t millis;
  uint16_t millis_overflow;
  uint16_t micros;
} TPCANTimestamp;

typedef struct TPCANMsgFD {
  uint32_t ID;
  TPCANMessageType MSGTYPE;
  uint8_t DLC;
  uint8_t DATA[64];
} TPCANMsgFD;

#define KORDAL_PEAK_ENTRY_POINTS(X)                                                                              \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_GetErrorText, (TPCANStatus Error, uint16_t Language, char* Buffer), \
    (Error, Language, Buffer))                                                                                   \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_GetValue,                                                           \
    (TPCANHandle Channel, TPCANParameter Parameter, void* Buffer, uint32_t BufferLength),                        \
    (Channel, Parameter, Buffer, BufferLength))                                                                  \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_Initialize,                                                         \
    (TPCANHandle Channel, TPCANBaudrate Btr0Btr1, TPCANType HwType, uint32_t IOPort, uint16_t Interrupt),        \
    (Channel, Btr0Btr1, HwType, IOPort, Interrupt))                                                              \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_InitializeFD, (TPCANHandle Channel, TPCANBitrateFD BitrateFD),      \
    (Channel, BitrateFD))                                                                                        \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_Uninitialize, (TPCANHandle Channel), (Channel))                     \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_Write, (TPCANHandle Channel, TPCANMsg * MessageBuffer),             \
    (Channel, MessageBuffer))                                                                                    \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_Read,                                                               \
    (TPCANHandle Channel, TPCANMsg * MessageBuffer, TPCANTimestamp * TimestampBuffer),                           \
    (Channel, MessageBuffer, TimestampBuffer))                                                                   \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_SetValue,                                                           \
    (TPCANHandle Channel, TPCANParameter Parameter, void* Buffer, uint32_t BufferLength),                        \
    (Channel, Parameter, Buffer, BufferLength))                                                                  \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_WriteFD, (TPCANHandle Channel, TPCANMsgFD * MessageBuffer),         \
    (Channel, MessageBuffer))                                                                                    \
  X(1, TPCANStatus, PCAN_ERROR_NODRIVER, CAN_ReadFD,                                                             \
    (TPCANHandle Channel, TPCANMsgFD * MessageBuffer, TPCANTimestampFD * TimestampBuffer),                       \
    (Channel, MessageBuffer, TimestampBuffer))

// ---- ETAS BOA: OCI ("dll-ocdProxy.dll") and CSI ("dll-csiBind.dll") -----------------------
typedef uint32_t OCI_ErrorCode;
typedef uint32_t OCI_Handle;
typedef OCI_Handle OCI_ControllerHandle;
typedef OCI_Handle OCI_QueueHandle;
typedef int64_t OCI_Time;
#define OCI_SUCCESS 0u
#define OCI_NOT_BOUND 0xFFFFFFFFu  // the answer while unbound

typedef struct BOA_Version {
  uint8_t majorVersion;
  uint8_t minorVersion;
  uint8_t bugfix;
  uint8_t build;
} BOA_Version;

typedef struct CSI_NodeRange {
  uint32_t min;
  uint32_t max;
} CSI_NodeRange;

typedef struct BOA_UuidVersion BOA_UuidVersion;
// One node of the protocol tree: its URI name, its first child and its next sibling. The
// tree is the first node of its top level.
#define CSI_URI_NAME_SIZE 256
typedef struct CSI_Tree {
  char uriName[CSI_URI_NAME_SIZE];
  struct CSI_Tree* child;
  struct CSI_Tree* sibling;
} CSI_Tree;
// A time-out handed to OCI_ReadCANDataEx is in nanoseconds; OCI_NO_TIME (all ones) waits not at all.
#define OCI_NO_TIME ((OCI_Time)-1)
#define OCI_CAN_RX_MESSAGE 1u
#define OCI_CAN_TX_MESSAGE 2u
#define OCI_CANFDRX_MESSAGE 8u
#define OCI_CANFDTX_MESSAGE 9u
#define OCI_CAN_MSG_FLAG_EXTENDED 0x1u
#define OCI_CAN_MSG_FLAG_FD_DATA 0x08u      // a CAN FD frame
#define OCI_CAN_MSG_FLAG_FD_DATA_BIT_RATE 0x40u  // sent with the data bit rate
#define OCI_CAN_ERR_HARDWARE_GONE 0x80005001u  // the controller is no longer reachable

typedef struct OCI_CANFDConfiguration {
  uint32_t dataBitRate;
  uint32_t dataSamplePoint;
  uint32_t dataBTL_Cycles;
  uint32_t dataSJW;
  uint32_t flags;
  uint32_t txSecondarySamplePointOffset;
  uint32_t canRxMode;
  uint32_t canFdRxMode;
  uint32_t canFdTxConfig;
} OCI_CANFDConfiguration;

typedef struct OCI_CANConfiguration {
  uint32_t baudrate;
  uint32_t samplePoint;
  uint32_t samplesPerBit;
  uint32_t BTL_Cycles;
  uint32_t SJW;
  uint32_t syncEdge;
  uint32_t physicalMedia;
  uint32_t selfReceptionMode;
  uint32_t busParticipationMode;
  uint32_t canFDEnabled;
  OCI_CANFDConfiguration canFDConfig;
  uint32_t reserved[4];
} OCI_CANConfiguration;

typedef struct OCI_CANControllerProperties {
  uint32_t mode;  // 0: running
} OCI_CANControllerProperties;
// The capability record: the CAN FD word sits at byte 28.
#define OCI_CANFDSUPPORT 0x1u
typedef struct OCI_CANControllerCapabilities {
  uint32_t otherCapabilities[7];
  uint32_t canFDSupport;
} OCI_CANControllerCapabilities;
typedef struct OCI_CANTxQueueConfiguration {
  uint32_t reserved;
} OCI_CANTxQueueConfiguration;

// All zero: no callbacks (the queue is read by polling), self reception off.
typedef struct OCI_CANRxQueueConfiguration {
  void* onFrame;
  void* onFrameUserData;
  void* onEvent;
  void* onEventUserData;
  uint32_t selfReceptionMode;
} OCI_CANRxQueueConfiguration;

typedef struct OCI_CANRxFilter {
  uint32_t frameIDValue;
  uint32_t frameIDMask;
  uint32_t tag;
} OCI_CANRxFilter;

// ETAS frames carry a data length code (0-15) in `dlc`.
typedef struct OCI_CANRxMessage {
  OCI_Time timeStamp;
  uint32_t tag;
  uint32_t frameID;
  uint16_t flags;
  uint8_t res;
  uint8_t dlc;
  uint8_t data[8];
} OCI_CANRxMessage;

typedef struct OCI_CANTxMessage {
  uint32_t frameID;
  uint16_t flags;
  uint8_t res;
  uint8_t dlc;
  uint8_t data[8];
} OCI_CANTxMessage;

typedef struct OCI_CANFDRxMessage {
  OCI_Time timeStamp;
  uint32_t tag;
  uint32_t frameID;
  uint16_t flags;
  uint8_t res;
  uint8_t dlc;
  uint8_t data[64];
} OCI_CANFDRxMessage;

typedef struct OCI_CANFDTxMessage {
  uint32_t frameID;
  uint16_t flags;
  uint8_t res;
  uint8_t dlc;
  uint8_t data[64];
} OCI_CANFDTxMessage;

typedef struct OCI_CANMessage {
  uint32_t type;
  uint32_t reserved;
  union {
    OCI_CANRxMessage rxMessage;
    OCI_CANTxMessage txMessage;
  } data;
} OCI_CANMessage;

typedef struct OCI_CANMessageEx {
  uint32_t type;
  uint32_t reserved;
  union {
    OCI_CANRxMessage rxMessage;
    OCI_CANTxMessage txMessage;
    OCI_CANFDRxMessage canFDRxMessage;
    OCI_CANFDTxMessage canFDTxMessage;
  } data;
} OCI_CANMessageEx;

// `file` is 0 for "dll-ocdProxy.dll" and 1 for "dll-csiBind.dll"; every entry point is required.
#define KORDAL_ETAS_ENTRY_POINTS(X)                                                                                    \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_CreateCANControllerVersion,                                                   \
    (const char* uriLocation, OCI_ControllerHandle* controller, uint32_t version), (uriLocation, controller, version)) \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_OpenCANController,                                                            \
    (OCI_ControllerHandle controller, OCI_CANConfiguration * configuration, OCI_CANControllerProperties * properties), \
    (controller, configuration, properties))                                                                           \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_CreateCANTxQueue,                                                             \
    (OCI_ControllerHandle controller, OCI_CANTxQueueConfiguration * configuration, OCI_QueueHandle * queue),           \
    (controller, configuration, queue))                                                                                \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_CreateCANRxQueue,                                                             \
    (OCI_ControllerHandle controller, OCI_CANRxQueueConfiguration * configuration, OCI_QueueHandle * queue),           \
    (controller, configuration, queue))                                                                                \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_AddCANFrameFilter,                                                            \
    (OCI_QueueHandle queue, OCI_CANRxFilter * filter, uint32_t count), (queue, filter, count))                         \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_DestroyCANTxQueue, (OCI_QueueHandle queue), (queue))                          \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_CloseCANController, (OCI_ControllerHandle controller), (controller))          \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_DestroyCANController, (OCI_ControllerHandle controller), (controller))        \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_DestroyCANRxQueue, (OCI_QueueHandle queue), (queue))                          \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_WriteCANData,                                                                 \
    (OCI_QueueHandle queue, OCI_Time timeout, OCI_CANMessage * messages, uint32_t size, uint32_t * remaining),         \
    (queue, timeout, messages, size, remaining))                                                                       \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_ReadCANDataEx,                                                                \
    (OCI_QueueHandle queue, OCI_Time timeout, OCI_CANMessageEx * *messages, uint32_t size, uint32_t * count,           \
     uint32_t * remaining),                                                                                            \
    (queue, timeout, messages, size, count, remaining))                                                                \
  X(1, OCI_ErrorCode, OCI_NOT_BOUND, CSI_CreateProtocolTree,                                                           \
    (const char* uriName, CSI_NodeRange nodeRange, CSI_Tree** tree), (uriName, nodeRange, tree))                       \
  X(1, OCI_ErrorCode, OCI_NOT_BOUND, CSI_DestroyProtocolTree, (CSI_Tree * tree), (tree))                               \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_GetError,                                                                     \
    (OCI_Handle handle, OCI_ErrorCode errorCode, char* errorBuffer, uint32_t size),                                    \
    (handle, errorCode, errorBuffer, size))                                                                            \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_GetCANControllerCapabilities,                                                 \
    (OCI_ControllerHandle controller, OCI_CANControllerCapabilities * capabilities), (controller, capabilities))       \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_CreateCANControllerNoSearch,                                                  \
    (const char* uriLocation, const BOA_Version* version, const CSI_Tree* protocolTree,                                \
     OCI_ControllerHandle* controller),                                                                                \
    (uriLocation, version, protocolTree, controller))                                                                  \
  X(0, OCI_ErrorCode, OCI_NOT_BOUND, OCI_WriteCANDataEx,                                                               \
    (OCI_QueueHandle queue, OCI_Time timeout, OCI_CANMessageEx * *messages, uint32_t size, uint32_t * remaining),      \
    (queue, timeout, messages, size, remaining))

#ifdef __cplusplus
}
#endif
