// The operations whose vtable slots the slot check compares: the first and the last of every
// interface that crosses the engine boundary, and the events the module most relies on.
// X(short name, interface, operation, arguments of a call).
#ifndef WF_TESTS_WINDOWS_BOUNDARY_OPERATIONS_H_
#define WF_TESTS_WINDOWS_BOUNDARY_OPERATIONS_H_

#include "engine/rtc_engine.h"

// Gives the createRenderInstance entry a context to pass. A declaration is enough, because the
// probe that expands the list is only built to assembly and never linked, so nothing has to define
// the object.
extern const korsu::media::VideoRenderContext wf_probe_context;

// The short name is separate from the interface because it is pasted into a function name, where
// the :: of a qualified name cannot go. The arguments keep their own parentheses so that their
// commas do not split X's four parameters. The joinChannel entry, for instance, expands in the
// probe to wf_probe_IRtcEngine_joinChannel, whose body is p->joinChannel(nullptr, nullptr,
// nullptr, 0). The values only have to compile against the signature, since the call is read and
// not run. A name and operation pair may appear once, or the probe would define the same function
// twice. Each entry but the last ends in a backslash.
#define WF_BOUNDARY_OPERATIONS(X)                                                                 \
  X(IRtcEngine, korsu::rtc::IRtcEngine, release, (false))                                         \
  X(IRtcEngine, korsu::rtc::IRtcEngine, joinChannel, (nullptr, nullptr, nullptr, 0))              \
  X(IRtcEngine, korsu::rtc::IRtcEngine, setEncryptionSecret, (nullptr))                           \
  X(IRtcEngineEventHandler, korsu::rtc::IRtcEngineEventHandler, onChannelJoined, (nullptr, 0, 0)) \
  X(IRtcEngineEventHandler, korsu::rtc::IRtcEngineEventHandler, onLeaveChannel, (nullptr))        \
  X(IRtcEngineEventHandler, korsu::rtc::IRtcEngineEventHandler, onFirstRemoteVideoDecoded,        \
    (0, 0, 0, 0))                                                                                 \
  X(IRtcEngineEventHandler, korsu::rtc::IRtcEngineEventHandler, onUserOffline, (0, 0))            \
  X(IRtcEngineEventHandler, korsu::rtc::IRtcEngineEventHandler, onStreamMessage,                  \
    (0, 0, nullptr, 0))                                                                           \
  X(IRtcEngineEventHandler, korsu::rtc::IRtcEngineEventHandler, onFirstRemoteAudioFrame, (0, 0))  \
  X(IExternalVideoRenderFactory, korsu::media::IExternalVideoRenderFactory, createRenderInstance, \
    (wf_probe_context))                                                                           \
  X(IExternalVideoRender, korsu::media::IExternalVideoRender, release, ())                        \
  X(IExternalVideoRender, korsu::media::IExternalVideoRender, deliverFrame, (nullptr, 0, false))  \
  X(IVideoFrame, korsu::media::IVideoFrame, release, ())                                          \
  X(IVideoFrame, korsu::media::IVideoFrame, timestampMs, ())                                      \
  X(IVideoFrame, korsu::media::IVideoFrame, height, ())                                           \
  X(IVideoSizeObserver, korsu::media::IVideoSizeObserver, sizeChanged, (0, 0))                    \
  X(IMediaEngine, korsu::media::IMediaEngine, release, ())                                        \
  X(IMediaEngine, korsu::media::IMediaEngine, registerVideoRenderFactory, (nullptr))              \
  X(IAudioDeviceControl, korsu::rtc::IAudioDeviceControl, enumeratePlaybackDevices, ())           \
  X(IAudioDeviceControl, korsu::rtc::IAudioDeviceControl, release, ())                            \
  X(IVideoDeviceControl, korsu::rtc::IVideoDeviceControl, enumerateVideoDevices, ())              \
  X(IVideoDeviceControl, korsu::rtc::IVideoDeviceControl, release, ())                            \
  X(IDeviceList, korsu::rtc::IDeviceList, getCount, ())                                           \
  X(IDeviceList, korsu::rtc::IDeviceList, release, ())

#endif  // WF_TESTS_WINDOWS_BOUNDARY_OPERATIONS_H_
