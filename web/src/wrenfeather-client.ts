// Page-side client for the Wrenfeather plugin element.
//
// The plugin answers request dictionaries posted to its element with response dictionaries
// delivered as "message" events on the same element. Responses carry no request id: the module
// handles requests one at a time and answers in request order, so this client keeps its requests
// in a FIFO and pairs each response with the oldest one still waiting.
//
// The module answers every well-formed request and stays silent on malformed ones, so every
// request is validated here before it is posted: a request this client sends always gets an
// answer unless the element goes away (and a timeout, on by default, ends the wait anyway).
//
// With events="on" on the element the module also posts call events
// ({"type": "Event", "event": NAME, ...}); the client dispatches each as a WrenfeatherEvent of
// that type, keeps the call's state from them (`call`, "statechange", `joined()`), fills that
// state from the module's GetCallState answer once the element takes messages (so a client made
// late knows what happened before it), and fires "devicechange" with the fresh device lists
// after each device state change.
//
// Written in TypeScript and compiled with tsc into wrenfeather-client.js and
// wrenfeather-client.d.ts (ES2017, no dependencies); edit web/src/, not the output.

/** Device kinds, named as the web's MediaDevices names them. */
export type DeviceKind = 'audioinput' | 'audiooutput' | 'videoinput';

/** The three device kinds, in the order in which getAllDevices lists them. */
export const DEVICE_KINDS: readonly ['audioinput', 'audiooutput', 'videoinput'] = Object.freeze(
  ['audioinput', 'audiooutput', 'videoinput'] as const);

/** One device as the plugin lists it, shaped like a MediaDeviceInfo (without groupId). */
export interface WrenfeatherDevice {
  /** The identifier that the setCurrent…Device methods take. */
  deviceId: string;
  /** The device's name as the call engine lists it. */
  label: string;
  kind: DeviceKind;
}

/** The device lists one by one, as getAllDevicesByKind resolves them. */
export interface WrenfeatherDevicesByKind {
  audioinput: WrenfeatherDevice[];
  audiooutput: WrenfeatherDevice[];
  videoinput: WrenfeatherDevice[];
}

/** The eleven protocol commands, and GetCallState (answered under events="on"). */
export type WrenfeatherCommand =
  | 'GetCallState'
  | 'GetAllDevices'
  | 'GetCurrentRecordingDevice'
  | 'GetCurrentPlaybackDevice'
  | 'GetCurrentVideoDevice'
  | 'GetRecordingDeviceVolume'
  | 'GetPlaybackDeviceVolume'
  | 'SetCurrentRecordingDevice'
  | 'SetCurrentPlaybackDevice'
  | 'SetCurrentVideoDevice'
  | 'SetRecordingDeviceVolume'
  | 'SetPlaybackDeviceVolume';

/** A request as this client posts it to the element. */
export type WrenfeatherRequest =
  | {
      type: 'Request';
      command:
        | 'GetCallState'
        | 'GetAllDevices'
        | 'GetCurrentRecordingDevice'
        | 'GetCurrentPlaybackDevice'
        | 'GetCurrentVideoDevice'
        | 'GetRecordingDeviceVolume'
        | 'GetPlaybackDeviceVolume';
    }
  | {
      type: 'Request';
      command: 'SetCurrentRecordingDevice' | 'SetCurrentPlaybackDevice' | 'SetCurrentVideoDevice';
      deviceId: string;
    }
  | { type: 'Request'; command: 'SetRecordingDeviceVolume' | 'SetPlaybackDeviceVolume'; volume: number };

/** A device entry as the plugin sends it. */
export interface WrenfeatherDeviceEntry {
  label: string;
  deviceId: string;
}

/** A response as the plugin posts it: exactly "type", "command" and the command's key. */
export type WrenfeatherResponse =
  | { type: 'Response'; command: 'GetCallState'; state: WrenfeatherCallSnapshot }
  | {
      type: 'Response';
      command: 'GetAllDevices';
      devices: { audioinput: WrenfeatherDeviceEntry[]; audiooutput: WrenfeatherDeviceEntry[]; videoinput: WrenfeatherDeviceEntry[] };
    }
  | {
      type: 'Response';
      command: 'GetCurrentRecordingDevice' | 'GetCurrentPlaybackDevice' | 'GetCurrentVideoDevice';
      /** "" when the engine could not tell. */
      deviceId: string;
    }
  | {
      type: 'Response';
      command: 'GetRecordingDeviceVolume' | 'GetPlaybackDeviceVolume';
      /** 0 to 1; negative when the engine could not tell. */
      volume: number;
    }
  | {
      type: 'Response';
      command:
        | 'SetCurrentRecordingDevice'
        | 'SetCurrentPlaybackDevice'
        | 'SetCurrentVideoDevice'
        | 'SetRecordingDeviceVolume'
        | 'SetPlaybackDeviceVolume';
      result: boolean;
    };

/** The call's connection state, as the client knows it. */
export type WrenfeatherCallState = 'connecting' | 'connected' | 'interrupted' | 'reconnected' | 'lost' | 'failed' | 'left';

/** The connection states, in no particular order. */
export const CALL_STATES: readonly WrenfeatherCallState[] = Object.freeze(
  ['connecting', 'connected', 'interrupted', 'reconnected', 'lost', 'failed', 'left'] as const);

/** A failed engine or host step, as the module's "failed" event tells it. */
export interface WrenfeatherFailure {
  /** The step, by the engine's name for it ("joinChannel", "initialize", ...). */
  operation: string;
  /** The status the step answered. */
  status: number;
  /** The engine's text for the status, as the console gives it. */
  description: string;
}

/** A remote user in the channel. null: no event has told yet. */
export interface WrenfeatherParticipant {
  readonly uid: number;
  readonly audioMuted: boolean | null;
  readonly videoMuted: boolean | null;
  readonly videoEnabled: boolean | null;
  /** The size of the user's video as last reported. */
  readonly video: { readonly width: number; readonly height: number } | null;
}

/** The call as the client knows it: a frozen snapshot, made again on every change. */
export interface WrenfeatherCall {
  readonly state: WrenfeatherCallState;
  /** The channel joined; null until the module says. */
  readonly channel: string | null;
  /** The local uid; null until joined. */
  readonly uid: number | null;
  /** In the channel: from the join until the leave. */
  readonly joined: boolean;
  /** The remote users in the channel, by uid, in join order. */
  readonly participants: ReadonlyMap<number, WrenfeatherParticipant>;
  /** The remote user the upper half shows (remoteVideoDrawn); null when none. */
  readonly drawnUser: number | null;
  /** The latest failed step of the element, whichever it was. */
  readonly lastFailure: WrenfeatherFailure | null;
  /** True once filled from the module's GetCallState answer. */
  readonly synced: boolean;
}

/** The "state" of the module's GetCallState answer. */
export interface WrenfeatherCallSnapshot {
  channel: string;
  uid: number | null;
  joined: boolean;
  users: number[];
  drawnUser: number | null;
  connection: WrenfeatherCallState;
  lastFailure: WrenfeatherFailure | null;
}

/** Device state names for the engine's codes (`deviceState`); other codes are 'unknown'. */
export type DeviceState = 'active' | 'disabled' | 'notPresent' | 'unplugged' | 'unknown';

/** What "devicechange" carries. */
export interface WrenfeatherDeviceChange {
  /** The list that changed; null for an audio event of a device type the client does not know. */
  kind: DeviceKind | null;
  deviceId: string;
  /** The engine's codes, as the event gave them. */
  deviceType: number;
  deviceState: number;
  /** `deviceState` by name. */
  state: DeviceState;
  /** The lists as the module gave them after the change; null if they could not be read. */
  devices: WrenfeatherDevicesByKind | null;
}

/** What each call event carries besides its name. A uid of null: no remote user. */
export interface WrenfeatherEventDetails {
  /** The element's engine joined its channel with this uid. */
  joined: { channel: string; uid: number };
  rejoined: { channel: string; uid: number };
  /** The engine left the channel (the uid it had joined with). */
  left: { uid: number };
  userJoined: { uid: number };
  /** reason: the engine's code (0 quit, 1 dropped, ...). */
  userOffline: { uid: number; reason: number };
  firstLocalVideoFrame: { width: number; height: number };
  firstRemoteVideoDecoded: { uid: number; width: number; height: number };
  firstRemoteVideoFrame: { uid: number; width: number; height: number };
  /** The latest remote user bound to the upper half who is still in the channel; null when none. */
  remoteVideoDrawn: { uid: number | null };
  videoSizeChanged: { uid: number; width: number; height: number; rotation: number };
  userMuteAudio: { uid: number; muted: boolean };
  userMuteVideo: { uid: number; muted: boolean };
  userEnableVideo: { uid: number; enabled: boolean };
  cameraReady: Record<string, never>;
  videoStopped: Record<string, never>;
  connectionLost: Record<string, never>;
  connectionInterrupted: Record<string, never>;
  warning: { code: number; message: string };
  error: { code: number; message: string };
  dataChannelError: { uid: number; streamId: number; code: number };
  audioDeviceStateChanged: { deviceId: string; deviceType: number; deviceState: number };
  videoDeviceStateChanged: { deviceId: string; deviceType: number; deviceState: number };
  /** The engine's periodic report of who is speaking, and how loud. */
  audioVolumeIndication: { speakers: { uid: number; volume: number }[]; totalVolume: number };
  audioMixingFinished: Record<string, never>;
  refreshRecordingServiceStatus: { status: number };
  mediaEngineLoadSuccess: Record<string, never>;
  mediaEngineStartCallSuccess: Record<string, never>;
  /** The engine asks for a channel key; the plugin joins without one and gives none. */
  requestChannelKey: Record<string, never>;
  firstLocalAudioFrame: Record<string, never>;
  firstRemoteAudioFrame: { uid: number };
  /** More events arrived than the module keeps waiting; `count` of them were not posted. */
  eventsDropped: { count: number };
  /** An engine or host step failed (the description as the console gives it). */
  failed: WrenfeatherFailure;
  /** Fired after each audio or video device state change, once the lists are read again. */
  devicechange: WrenfeatherDeviceChange;
  /** The call's connection state changed (the client's own event). */
  statechange: { state: WrenfeatherCallState; previous: WrenfeatherCallState; call: WrenfeatherCall };
}

/** The client's own events: not posted by the module. */
type ClientEventName = 'devicechange' | 'statechange';

/** A call event: `type` is the event's name, `detail` its arguments. */
export class WrenfeatherEvent<T = Record<string, unknown>> extends Event {
  readonly detail: T;
  constructor(type: string, detail: T) {
    super(type);
    this.detail = detail;
  }
}

/** The client's events by type. */
export type WrenfeatherEventMap = {
  [K in keyof WrenfeatherEventDetails]: WrenfeatherEvent<WrenfeatherEventDetails[K]>;
};

/** A call event as the module posts it. */
export type WrenfeatherEventMessage = {
  [K in Exclude<keyof WrenfeatherEventDetails, ClientEventName>]: { type: 'Event'; event: K } & WrenfeatherEventDetails[K];
}[Exclude<keyof WrenfeatherEventDetails, ClientEventName>];

/** The events="on" names the client knows; others are dispatched too, untyped. */
export const EVENT_NAMES: readonly (keyof WrenfeatherEventDetails)[] = Object.freeze([
  'joined', 'rejoined', 'left', 'userJoined', 'userOffline', 'firstLocalVideoFrame',
  'firstRemoteVideoDecoded', 'firstRemoteVideoFrame', 'remoteVideoDrawn', 'videoSizeChanged',
  'userMuteAudio', 'userMuteVideo', 'userEnableVideo', 'cameraReady', 'videoStopped',
  'connectionLost', 'connectionInterrupted', 'warning', 'error', 'dataChannelError',
  'audioDeviceStateChanged', 'videoDeviceStateChanged', 'audioVolumeIndication', 'audioMixingFinished',
  'refreshRecordingServiceStatus', 'mediaEngineLoadSuccess', 'mediaEngineStartCallSuccess', 'requestChannelKey',
  'firstLocalAudioFrame', 'firstRemoteAudioFrame', 'failed', 'eventsDropped', 'devicechange', 'statechange',
] as const);

/**
 * What the client needs of the element. An HTMLEmbedElement fits: its postMessage appears only
 * once the plugin has loaded, so it is optional here; `ready` waits for it.
 */
export interface WrenfeatherElement {
  postMessage?: (message: WrenfeatherRequest) => void;
  addEventListener(type: string, listener: (event: any) => void): void;
  removeEventListener?(type: string, listener: (event: any) => void): void;
  /** When false, the element is taken to be gone and the client closes. */
  readonly isConnected?: boolean;
  /** With a MutationObserver available, this document is watched for the element's removal. */
  readonly ownerDocument?: object | null;
  getRootNode?(): unknown;
  /**
   * An element's attributes: without a non-empty "channel" the module refuses it, so `ready`
   * rejects at once; with events="on" the client keeps the call's state.
   */
  getAttribute?(name: string): string | null;
}

export interface WrenfeatherClientOptions {
  /**
   * Default timeout of every request in milliseconds (at most 2^31 - 1), counted from the call
   * (the wait for `ready` included); 0 means none. Default 5000.
   */
  timeout?: number;
  /** How long `ready` waits for the element to take messages; 0 means for ever. Default 10000. */
  readyTimeout?: number;
  /**
   * Called for every protocol fault: a response that fits no request in flight, requests dropped
   * because a later one was answered first, a malformed payload. Defaults to console.warn.
   */
  onProtocolError?: (error: WrenfeatherProtocolError) => void;
  /** Watch the document for the element's removal (when MutationObserver exists). Default true. */
  observeRemoval?: boolean;
}

export interface WrenfeatherRequestOptions {
  /** Timeout of this request in milliseconds (at most 2^31 - 1); 0 means none. Defaults to the client's. */
  timeout?: number;
  /** Aborting it rejects the request with an AbortError (and nothing is posted if it is not yet). */
  signal?: AbortSignal;
}

/** The default request timeout, in milliseconds. */
export const DEFAULT_TIMEOUT = 5000;
/** The default time `ready` waits for the element, in milliseconds. */
export const DEFAULT_READY_TIMEOUT = 10000;
const MAX_TIMEOUT = 2147483647;
// How often the element is looked at while waiting for its postMessage.
const READY_POLL_MS = 25;

/**
 * Every error the client produces is a WrenfeatherError. `name` says what happened, in the web's
 * words: "TypeError" or "RangeError" for a bad argument (nothing was posted), "TimeoutError",
 * "AbortError", "InvalidStateError" (closed, removed or refused element: see
 * WrenfeatherClosedError), "DataError" (a response that does not fit: WrenfeatherProtocolError).
 */
export class WrenfeatherError extends Error {
  /**
   * The command concerned: the request's for most errors; for a protocol error, the command text
   * of the offending response, which may be none of the eleven. undefined when there is none.
   */
  readonly command: string | undefined;
  constructor(message: string, command?: string, name = 'WrenfeatherError', options?: { cause?: unknown }) {
    super(message);
    this.name = name;
    this.command = command;
    if (options && 'cause' in options) {
      Object.defineProperty(this, 'cause', { value: options.cause, configurable: true, writable: true });
    }
  }
}

/** A response that fits no request in flight, cost older requests their answer, or is malformed. */
export class WrenfeatherProtocolError extends WrenfeatherError {
  /** The message data that revealed the fault. */
  readonly response: unknown;
  constructor(message: string, command?: string, response?: unknown) {
    super(message, command, 'DataError');
    this.response = response;
  }
}

/** Why the element takes no requests: the client was closed, the element left the document, or it was refused. */
export type WrenfeatherClosedReason = 'closed' | 'removed' | 'refused';

/**
 * The client was closed ("closed"), the element left the document ("removed"), or the plugin
 * (or the development server) refused the element ("refused": no channel, no engine; the text
 * says why when it is known).
 */
export class WrenfeatherClosedError extends WrenfeatherError {
  readonly reason: WrenfeatherClosedReason;
  constructor(message: string, command: string | undefined, reason: WrenfeatherClosedReason) {
    super(message, command, 'InvalidStateError');
    this.reason = reason;
  }
}

/** No response arrived within the request's timeout, or the element did not start in time. */
export class WrenfeatherTimeoutError extends WrenfeatherError {
  /** The timeout that ran out, in milliseconds. */
  readonly timeout: number;
  constructor(message: string, command: string | undefined, timeout: number) {
    super(message, command, 'TimeoutError');
    this.timeout = timeout;
  }
}

/** The call failed to start: `operation` is the failed step, as the "failed" event told it. */
export class WrenfeatherCallError extends WrenfeatherError {
  readonly operation: string;
  readonly status: number;
  readonly description: string;
  constructor(prefix: string, failure: WrenfeatherFailure) {
    super(`${prefix}: ${failure.operation} failed with ${failure.status}: ${failure.description}`, undefined, 'OperationError');
    this.operation = failure.operation;
    this.status = failure.status;
    this.description = failure.description;
  }
}

/** The request's AbortSignal was aborted; `cause` is the signal's reason. */
export class WrenfeatherAbortError extends WrenfeatherError {
  constructor(message: string, command: string | undefined, cause: unknown) {
    super(message, command, 'AbortError', { cause });
  }
}

type Mapper<T> = (response: Record<string, unknown>) => T;

interface Entry {
  command: string;
  map: Mapper<unknown>;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  timer: ReturnType<typeof setTimeout> | undefined;
  abandoned: boolean;
  release: () => void; // drops the abort listener
}

// Elements that have an open client: two clients on one element would each see the other's
// responses and fall out of step, so only one may be open at a time.
const openClients = new WeakMap<object, WrenfeatherClient>();

function describe(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  if (typeof value === 'string') return JSON.stringify(value);
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return `a value of type ${typeof value}`;
}

// Hands an error thrown by a page callback to the host's error reporting, without unwinding
// through the client.
function reportLater(error: unknown): void {
  const report = (globalThis as { reportError?: (error: unknown) => void }).reportError;
  if (typeof report === 'function') report(error);
  else Promise.resolve().then(() => { throw error; });
}

function isObject(value: unknown): value is Record<string, any> {
  return value !== null && typeof value === 'object';
}

function argumentError(kind: 'TypeError' | 'RangeError', message: string, command?: string): WrenfeatherError {
  return new WrenfeatherError(message, command, kind);
}

function checkDeviceId(method: string, command: string, deviceId: unknown): void {
  if (typeof deviceId !== 'string') {
    throw argumentError('TypeError', `${method}: deviceId must be a string, got ${describe(deviceId)}`, command);
  }
  if (deviceId.length === 0) {
    throw argumentError('RangeError', `${method}: deviceId must not be empty`, command);
  }
}

function checkVolume(method: string, command: string, volume: unknown): void {
  if (typeof volume !== 'number') {
    throw argumentError('TypeError', `${method}: volume must be a number from 0 to 1, got ${describe(volume)}`, command);
  }
  // Written so that NaN fails too.
  if (!(volume >= 0 && volume <= 1)) {
    throw argumentError('RangeError', `${method}: volume must be from 0 to 1, got ${volume}`, command);
  }
}

function checkTimeout(where: string, name: string, timeout: unknown): number {
  if (typeof timeout !== 'number') {
    throw argumentError('TypeError', `${where}: ${name} must be a number of milliseconds, got ${describe(timeout)}`);
  }
  // Timers hold at most 2^31 - 1 ms; a longer delay would fire at once.
  if (!(timeout >= 0 && timeout <= MAX_TIMEOUT)) {
    throw argumentError('RangeError', `${where}: ${name} must be 0 (off) or a positive number up to ${MAX_TIMEOUT} ms, got ${timeout}`);
  }
  return timeout;
}

function isAbortSignal(value: unknown): value is AbortSignal {
  return isObject(value) && typeof value.aborted === 'boolean' && typeof value.addEventListener === 'function';
}

// Response mappers: each reads the command's key from a response and throws a plain Error with a
// short reason when the payload is malformed (the caller wraps it in a protocol error).

function readDevices(response: Record<string, unknown>): WrenfeatherDevicesByKind {
  const devices = response.devices;
  if (!isObject(devices) || Array.isArray(devices)) throw new Error('"devices" is not a dictionary');
  const grouped = {} as WrenfeatherDevicesByKind;
  for (const kind of DEVICE_KINDS) {
    const list: unknown = devices[kind];
    if (!Array.isArray(list)) throw new Error(`"devices.${kind}" is not an array`);
    grouped[kind] = list.map((entry: unknown, index: number) => {
      if (!isObject(entry) || typeof entry.deviceId !== 'string' || typeof entry.label !== 'string') {
        throw new Error(`"devices.${kind}[${index}]" is not a device entry with string "label" and "deviceId"`);
      }
      return { deviceId: entry.deviceId, label: entry.label, kind };
    });
  }
  return grouped;
}

function readDeviceId(response: Record<string, unknown>): string | null {
  if (typeof response.deviceId !== 'string') throw new Error('"deviceId" is not a string');
  // The module reports a device it could not tell as "".
  return response.deviceId === '' ? null : response.deviceId;
}

function readVolume(response: Record<string, unknown>): number | null {
  const volume = response.volume;
  if (typeof volume !== 'number' || Number.isNaN(volume)) throw new Error('"volume" is not a number');
  // The module reports a failed engine read as a negative volume.
  return volume < 0 ? null : volume;
}

function readResult(response: Record<string, unknown>): boolean {
  if (typeof response.result !== 'boolean') throw new Error('"result" is not a boolean');
  return response.result;
}

function isUid(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0;
}

function readFailure(value: unknown): WrenfeatherFailure | null {
  if (!isObject(value) || typeof value.operation !== 'string' || typeof value.status !== 'number' ||
    typeof value.description !== 'string') return null;
  return { operation: value.operation, status: value.status, description: value.description };
}

function readCallState(response: Record<string, unknown>): WrenfeatherCallSnapshot {
  const state = response.state;
  if (!isObject(state) || Array.isArray(state)) throw new Error('"state" is not a dictionary');
  const { channel, uid, joined, users, drawnUser, connection, lastFailure } = state;
  if (typeof channel !== 'string') throw new Error('"state.channel" is not a string');
  if (uid !== null && !isUid(uid)) throw new Error('"state.uid" is not a uid or null');
  if (typeof joined !== 'boolean') throw new Error('"state.joined" is not a boolean');
  if (!Array.isArray(users) || !users.every(isUid)) throw new Error('"state.users" is not an array of uids');
  if (drawnUser !== null && !isUid(drawnUser)) throw new Error('"state.drawnUser" is not a uid or null');
  if (!CALL_STATES.includes(connection)) throw new Error('"state.connection" is not a connection state');
  const failure = readFailure(lastFailure);
  if (lastFailure !== null && failure === null) throw new Error('"state.lastFailure" is not a failure or null');
  return { channel, uid, joined, users, drawnUser, connection, lastFailure: failure };
}

function flatten(grouped: WrenfeatherDevicesByKind): WrenfeatherDevice[] {
  return ([] as WrenfeatherDevice[]).concat(...DEVICE_KINDS.map((kind) => grouped[kind]));
}

function clearTimer(entry: Entry): void {
  if (entry.timer !== undefined) clearTimeout(entry.timer);
  entry.timer = undefined;
}

type ReadyState = 'waiting' | 'ready' | 'failed';

// The step whose failure keeps the engine out of the channel, as the module counts it (a failed
// initialize makes the join fail too).
const CALL_STEP = 'joinChannel';

// The engine's device state codes, and its device types 0, 1, 2 (the simulated engine's
// recording, playback and video lists).
const DEVICE_STATES: { [code: number]: DeviceState } = { 1: 'active', 2: 'disabled', 4: 'notPresent', 8: 'unplugged' };
const AUDIO_DEVICE_TYPES: { [code: number]: DeviceKind } = { 0: 'audioinput', 1: 'audiooutput' };

// The participants of a snapshot: a Map that refuses changes, so that one page script cannot
// change what another reads.
class ReadonlyMapOf<K, V> extends Map<K, V> {
  constructor(entries: Iterable<[K, V]>) {
    super();
    for (const [key, value] of entries) Map.prototype.set.call(this, key, value);
  }
  set(_key: K, _value: V): this { throw new TypeError('call.participants is read-only'); }
  delete(_key: K): boolean { throw new TypeError('call.participants is read-only'); }
  clear(): void { throw new TypeError('call.participants is read-only'); }
}

function participant(uid: number, from?: WrenfeatherParticipant, change?: Partial<WrenfeatherParticipant>): WrenfeatherParticipant {
  const base = from || { uid, audioMuted: null, videoMuted: null, videoEnabled: null, video: null };
  return Object.freeze(Object.assign({}, base, change));
}

// The call's state, kept from the module's events and its GetCallState answer. Events may come
// before or after the answer; each sets what it tells outright, so replaying one that the answer
// already counted changes nothing.
class CallTracker {
  state: WrenfeatherCallState = 'connecting';
  channel: string | null = null;
  uid: number | null = null;
  joined = false;
  participants = new Map<number, WrenfeatherParticipant>();
  drawnUser: number | null = null;
  lastFailure: WrenfeatherFailure | null = null;
  callFailure: WrenfeatherFailure | null = null; // the one that failed the call
  synced = false;
  private view: WrenfeatherCall | null = null;

  snapshot(): WrenfeatherCall {
    if (!this.view) {
      this.view = Object.freeze({
        state: this.state, channel: this.channel, uid: this.uid, joined: this.joined,
        participants: new ReadonlyMapOf(this.participants), drawnUser: this.drawnUser,
        lastFailure: this.lastFailure ? Object.freeze(Object.assign({}, this.lastFailure)) : null,
        synced: this.synced,
      });
    }
    return this.view;
  }

  // Applies one event; answers whether it changed anything.
  apply(name: string, detail: Record<string, unknown>): boolean {
    const uid = detail.uid;
    const user = isUid(uid) ? this.participants.get(uid) : undefined;
    const update = (change: Partial<WrenfeatherParticipant>): boolean => {
      if (!user) return false;
      this.participants.set(user.uid, participant(user.uid, user, change));
      return true;
    };
    const size = (): { width: number; height: number } | null =>
      typeof detail.width === 'number' && typeof detail.height === 'number'
        ? Object.freeze({ width: detail.width, height: detail.height }) : null;
    let changed = true;
    switch (name) {
      case 'joined':
      case 'rejoined':
        if (typeof detail.channel === 'string') this.channel = detail.channel;
        if (isUid(uid)) this.uid = uid;
        this.joined = true;
        this.state = name === 'joined' ? 'connected' : 'reconnected';
        break;
      case 'connectionInterrupted':
      case 'connectionLost':
        if (this.state === 'left' || this.state === 'failed') return false;
        this.state = name === 'connectionLost' ? 'lost' : 'interrupted';
        break;
      case 'left':
        this.joined = false;
        this.state = 'left';
        this.participants.clear();
        this.drawnUser = null;
        break;
      case 'failed': {
        const failure = readFailure(detail);
        if (!failure) return false;
        this.lastFailure = failure;
        if (this.state === 'connecting' && !this.joined && failure.operation === CALL_STEP) {
          this.state = 'failed';
          this.callFailure = failure;
        }
        break;
      }
      case 'userJoined':
        if (!isUid(uid) || user) return false;
        this.participants.set(uid, participant(uid));
        break;
      case 'userOffline':
        changed = isUid(uid) && this.participants.delete(uid);
        break;
      case 'remoteVideoDrawn':
        if (uid !== null && !isUid(uid)) return false;
        this.drawnUser = uid;
        break;
      case 'firstRemoteVideoDecoded':
      case 'videoSizeChanged':
        changed = update({ video: size() });
        break;
      case 'userMuteAudio':
        changed = typeof detail.muted === 'boolean' && update({ audioMuted: detail.muted });
        break;
      case 'userMuteVideo':
        changed = typeof detail.muted === 'boolean' && update({ videoMuted: detail.muted });
        break;
      case 'userEnableVideo':
        changed = typeof detail.enabled === 'boolean' && update({ videoEnabled: detail.enabled });
        break;
      default:
        return false;
    }
    if (changed) this.view = null;
    return changed;
  }

  applySnapshot(snapshot: WrenfeatherCallSnapshot): void {
    this.channel = snapshot.channel === '' ? null : snapshot.channel;
    this.uid = snapshot.uid;
    this.joined = snapshot.joined;
    const users = new Map<number, WrenfeatherParticipant>();
    for (const uid of snapshot.users) users.set(uid, this.participants.get(uid) || participant(uid));
    this.participants = users;
    this.drawnUser = snapshot.drawnUser;
    this.lastFailure = snapshot.lastFailure;
    if (snapshot.connection === 'failed' && this.state !== 'failed') this.callFailure = snapshot.lastFailure;
    this.state = snapshot.connection;
    this.synced = true;
    this.view = null;
  }
}

// The state and workings of one client, kept out of the public object's reach.
class Channel {
  readonly element: WrenfeatherElement;
  readonly timeout: number;
  readonly onProtocolError: (error: WrenfeatherProtocolError) => void;
  readonly owner: WrenfeatherClient;
  queue: Entry[] = []; // oldest first
  closed = false;
  closeReason: WrenfeatherClosedReason | undefined = undefined;
  closeText: string | undefined = undefined;
  observer: MutationObserver | null = null;
  readyState: ReadyState = 'waiting';
  readyError: WrenfeatherError | undefined = undefined;
  readonly ready: Promise<void>;
  readonly call = new CallTracker();
  // Whether the element posts call events: undefined when it does not tell (no getAttribute).
  eventsOn: boolean | undefined = undefined;
  synced!: Promise<WrenfeatherCall>;
  private callWaiters: (() => boolean)[] = []; // joined() calls; each answers true once settled
  private settleReady!: (error?: WrenfeatherError) => void;
  private readyTimer: ReturnType<typeof setTimeout> | undefined = undefined;
  private pollTimer: ReturnType<typeof setTimeout> | undefined = undefined;
  readonly listener = (event: unknown): void => this.onMessage(event);
  readonly loadListener = (): void => { this.checkReady(); };
  readonly errorListener = (event: unknown): void => this.onElementError(event);

  constructor(owner: WrenfeatherClient, element: WrenfeatherElement, timeout: number, readyTimeout: number,
    onProtocolError: (error: WrenfeatherProtocolError) => void) {
    this.owner = owner;
    this.element = element;
    this.timeout = timeout;
    this.onProtocolError = onProtocolError;
    this.ready = new Promise<void>((resolve, reject) => {
      this.settleReady = (error) => {
        if (this.readyState !== 'waiting') return;
        clearTimeout(this.readyTimer);
        clearTimeout(this.pollTimer);
        if (error) {
          this.readyState = 'failed';
          this.readyError = error;
          reject(error);
        } else {
          this.readyState = 'ready';
          resolve();
        }
      };
    });
    // A page that never looks at `ready` gets no unhandled-rejection report for it; requests
    // report the same error themselves.
    this.ready.catch(() => undefined);
    if (readyTimeout > 0) {
      this.readyTimer = setTimeout(() => this.settleReady(new WrenfeatherTimeoutError(
        `ready: the element did not take messages within ${readyTimeout} ms`,
        undefined, readyTimeout)), readyTimeout);
    }
  }

  start(): void {
    const element = this.element;
    const attribute = typeof element.getAttribute === 'function'
      ? (name: string): string | null => (element.getAttribute as (name: string) => string | null)(name) : undefined;
    this.eventsOn = attribute ? attribute('events') === 'on' : undefined;
    this.synced = this.sync();
    this.synced.catch(() => undefined);
    // The module refuses an element without a channel, and it never takes messages then: say so
    // now rather than at the ready timeout.
    if (attribute && !attribute('channel')) {
      this.shutdown('refused', 'no channel: the element needs a non-empty channel attribute');
      return;
    }
    this.element.addEventListener('load', this.loadListener);
    this.element.addEventListener('error', this.errorListener);
    this.checkReady();
  }

  checkReady(): void {
    if (this.readyState !== 'waiting') return;
    if (this.element.isConnected === false) {
      this.shutdown('removed');
      return;
    }
    if (typeof this.element.postMessage === 'function') {
      this.settleReady();
      return;
    }
    this.pollTimer = setTimeout(() => this.checkReady(), READY_POLL_MS);
  }

  // Fills the call's state from the module's answer, once the element takes messages.
  sync(): Promise<WrenfeatherCall> {
    if (this.eventsOn !== true) {
      return Promise.reject(new WrenfeatherError(this.eventsOn === false
        ? 'synced: the element posts no call events (it needs events="on")'
        : 'synced: the element does not tell its attributes (no getAttribute)', undefined, 'InvalidStateError'));
    }
    return this.ready.then(() => this.request('synced', 'GetCallState', readCallState, undefined, undefined))
      .then((snapshot) => {
        const previous = this.call.state;
        this.call.applySnapshot(snapshot);
        this.callChanged(previous);
        return this.call.snapshot();
      });
  }

  callChanged(previous: WrenfeatherCallState): void {
    if (this.closed) return;
    const call = this.call.snapshot();
    if (call.state !== previous) this.fire(new WrenfeatherEvent('statechange', { state: call.state, previous, call }));
    this.callWaiters = this.callWaiters.filter((settled) => !settled());
  }

  joined(): Promise<{ channel: string; uid: number }> {
    return new Promise((resolve, reject) => {
      const settled = (): boolean => {
        const call = this.call;
        if (call.joined && call.channel !== null && call.uid !== null) resolve({ channel: call.channel, uid: call.uid });
        else if (call.state === 'failed') {
          const failure = call.callFailure || call.lastFailure;
          reject(failure ? new WrenfeatherCallError('joined', failure)
            : new WrenfeatherError('joined: the call failed', undefined, 'OperationError'));
        } else if (call.state === 'left') reject(new WrenfeatherError('joined: the element left the call', undefined, 'InvalidStateError'));
        else if (this.closed) reject(this.closedError('joined', undefined));
        else if (this.eventsOn === false) {
          reject(new WrenfeatherError('joined: the element posts no call events (it needs events="on")', undefined, 'InvalidStateError'));
        } else return false;
        return true;
      };
      if (!settled()) this.callWaiters.push(settled);
    });
  }

  // After a device state change the lists are read again, so that "devicechange" says what the
  // machine has now.
  deviceChanged(video: boolean, detail: Record<string, unknown>): void {
    const deviceType = typeof detail.deviceType === 'number' ? detail.deviceType : -1;
    const deviceState = typeof detail.deviceState === 'number' ? detail.deviceState : -1;
    const change: WrenfeatherDeviceChange = {
      kind: video ? 'videoinput' : AUDIO_DEVICE_TYPES[deviceType] || null,
      deviceId: typeof detail.deviceId === 'string' ? detail.deviceId : '',
      deviceType,
      deviceState,
      state: DEVICE_STATES[deviceState] || 'unknown',
      devices: null,
    };
    const fire = (): void => { if (!this.closed) this.fire(new WrenfeatherEvent('devicechange', change)); };
    this.request('devicechange', 'GetAllDevices', readDevices, undefined, undefined)
      .then((devices) => { change.devices = devices; }, () => undefined)
      .then(fire);
  }

  // The development server's bridge fires "error" on an element the host refused, with the
  // reason as the event's message; a browser fires it when the plugin cannot be loaded.
  onElementError(event: unknown): void {
    const message = isObject(event) && typeof event.message === 'string' && event.message ? event.message : undefined;
    this.shutdown('refused', message);
  }

  // Builds, validates and posts one request. Every check happens before anything is posted, and
  // failures come back as a rejected Promise, never as a synchronous throw.
  request<T>(method: string, command: WrenfeatherCommand, map: Mapper<T>, params: (() => object) | undefined,
    options: WrenfeatherRequestOptions | undefined): Promise<T> {
    try {
      if (this.closed) throw this.closedError(`${method}: cannot send ${command}`, command);
      const extra = params ? params() : undefined;
      const { timeout, signal } = this.requestOptions(method, command, options);
      if (signal && signal.aborted) throw this.abortError(command, signal);
      if (this.element.isConnected === false) {
        this.shutdown('removed');
        throw this.closedError(`${method}: cannot send ${command}`, command);
      }
      const message = Object.assign({ type: 'Request', command }, extra) as WrenfeatherRequest;
      return this.post(message, map as Mapper<unknown>, timeout, signal) as Promise<T>;
    } catch (error) {
      return Promise.reject(error);
    }
  }

  requestOptions(method: string, command: string, options: unknown): { timeout: number; signal: AbortSignal | undefined } {
    if (options === undefined) return { timeout: this.timeout, signal: undefined };
    if (!isObject(options)) throw argumentError('TypeError', `${method}: options must be an object`, command);
    const timeout = options.timeout === undefined ? this.timeout : checkTimeout(method, 'timeout', options.timeout);
    const signal: unknown = options.signal;
    if (signal !== undefined && !isAbortSignal(signal)) {
      throw argumentError('TypeError', `${method}: signal must be an AbortSignal`, command);
    }
    return { timeout, signal };
  }

  abortError(command: string, signal: AbortSignal): WrenfeatherAbortError {
    return new WrenfeatherAbortError(`${command}: aborted`, command, signal.reason);
  }

  post(message: WrenfeatherRequest, map: Mapper<unknown>, timeout: number, signal: AbortSignal | undefined): Promise<unknown> {
    return new Promise((resolve, reject) => {
      let settled = false;
      let posted = false;
      let entry: Entry | undefined;
      const onAbort = (): void => finish(this.abortError(message.command, signal as AbortSignal));
      const release = (): void => { if (signal) signal.removeEventListener('abort', onAbort); };
      // Ends the request without an answer. A posted request keeps its place in the queue, so
      // that a late response is absorbed by it instead of being paired with a younger request.
      const finish = (error: unknown): void => {
        if (settled) return;
        settled = true;
        release();
        if (entry) {
          clearTimer(entry);
          entry.abandoned = true;
        }
        reject(error);
      };
      const timer = timeout > 0 ? setTimeout(() => finish(new WrenfeatherTimeoutError(
        posted ? `${message.command}: no response within ${timeout} ms`
          : `${message.command}: the element did not take messages within ${timeout} ms`,
        message.command, timeout)), timeout) : undefined;
      if (signal) signal.addEventListener('abort', onAbort);
      const send = (): void => {
        if (settled) return;
        if (this.closed) {
          finish(this.closedError(`${message.command}: no response`, message.command));
          return;
        }
        entry = {
          command: message.command,
          map,
          resolve: (value) => { if (!settled) { settled = true; release(); resolve(value); } },
          reject: (error) => { if (!settled) { settled = true; release(); reject(error); } },
          timer,
          abandoned: false,
          release,
        };
        // Queued before posting, so that even a host that answers synchronously finds it.
        this.queue.push(entry);
        try {
          (this.element.postMessage as (message: WrenfeatherRequest) => void)(message);
          posted = true;
        } catch (error) {
          const index = this.queue.indexOf(entry);
          if (index >= 0) this.queue.splice(index, 1);
          entry = undefined;
          clearTimeout(timer);
          finish(error instanceof WrenfeatherError ? error
            : new WrenfeatherError(`${message.command}: the element refused the message: ${error instanceof Error ? error.message : String(error)}`,
              message.command, 'DataCloneError', { cause: error }));
        }
      };
      // Requests made before the element takes messages wait for it, in call order.
      if (this.readyState === 'ready') send();
      else this.ready.then(send, (error) => {
        clearTimeout(timer);
        finish(this.closed ? this.closedError(`${message.command}: no response`, message.command) : error);
      });
    });
  }

  onMessage(event: unknown): void {
    if (this.closed) return;
    const data = isObject(event) ? event.data : undefined;
    if (!isObject(data)) return;
    if (data.type === 'Response') this.match(data);
    else if (data.type === 'Event' && typeof data.event === 'string') this.dispatchEvent(data);
    // Anything else is not ours.
  }

  dispatchEvent(data: Record<string, unknown>): void {
    const detail: Record<string, unknown> = {};
    for (const key of Object.keys(data)) {
      if (key !== 'type' && key !== 'event') detail[key] = data[key];
    }
    const name = data.event as string;
    const previous = this.call.state;
    // The state first, so that listeners of the event see it.
    const changed = this.call.apply(name, detail);
    this.fire(new WrenfeatherEvent(name, detail));
    if (changed) this.callChanged(previous);
    if (this.closed) return;
    if (name === 'audioDeviceStateChanged' || name === 'videoDeviceStateChanged') {
      this.deviceChanged(name === 'videoDeviceStateChanged', detail);
    }
    // Events the module could not post may have changed the call: ask for it again.
    if (name === 'eventsDropped' && this.eventsOn === true) this.sync().catch(() => undefined);
  }

  // A throwing listener must not break the client: EventTarget reports it on its own.
  fire(event: Event): void {
    EventTarget.prototype.dispatchEvent.call(this.owner, event);
  }

  // Pairs one response with the queue. The normal case is the oldest request. Otherwise:
  // - If a younger request has the response's command, the requests before it can no longer be
  //   answered (responses keep request order): they are rejected with a protocol error and the
  //   response goes to that younger request.
  // - If no request has that command, the response is not an answer to anything in flight: it is
  //   reported and dropped, and the queue stays as it is.
  match(response: Record<string, unknown>): void {
    const command = response.command;
    const index = this.queue.findIndex((entry) => entry.command === command);
    if (index < 0) {
      const head = this.queue[0];
      this.report(new WrenfeatherProtocolError(head
        ? `unexpected response to ${describe(command)} while ${head.command} is the oldest pending request; response ignored`
        : `unexpected response to ${describe(command)} with no request pending; response ignored`,
      typeof command === 'string' ? command : undefined, response));
      return;
    }
    // The queue is brought up to date before any page code runs (callbacks, reactions), so that
    // a callback that sends or closes finds it consistent.
    const skipped = this.queue.splice(0, index);
    const entry = this.queue.shift() as Entry;
    const faults: WrenfeatherProtocolError[] = [];
    if (skipped.length > 0) {
      for (const dropped of skipped) {
        clearTimer(dropped);
        if (dropped.abandoned) continue;
        dropped.reject(new WrenfeatherProtocolError(
          `${dropped.command}: no response; a response to the later request ${String(command)} arrived first`,
          dropped.command, response));
      }
      faults.push(new WrenfeatherProtocolError(
        `response to ${String(command)} arrived while ${skipped[0].command} was the oldest pending request; ` +
        `dropped unanswered request(s): ${skipped.map((dropped) => dropped.command).join(', ')}`,
        command as string, response));
    }
    clearTimer(entry);
    if (!entry.abandoned) {
      try {
        entry.resolve(entry.map(response));
      } catch (reason) {
        const error = new WrenfeatherProtocolError(
          `malformed response to ${String(command)}: ${reason instanceof Error ? reason.message : String(reason)}`,
          command as string, response);
        entry.reject(error);
        faults.push(error);
      }
    }
    for (const fault of faults) this.report(fault);
  }

  // A throwing callback must not break the pairing: its error is reported on its own.
  report(error: WrenfeatherProtocolError): void {
    try {
      this.onProtocolError(error);
    } catch (thrown) {
      reportLater(thrown);
    }
  }

  closedError(prefix: string, command: string | undefined): WrenfeatherClosedError {
    const why = this.closeReason === 'removed' ? 'the plugin element was removed from the document'
      : this.closeReason === 'refused' ? this.closeText || 'the element was refused'
        : 'the client is closed';
    return new WrenfeatherClosedError(`${prefix}: ${why}`, command, this.closeReason as WrenfeatherClosedReason);
  }

  shutdown(reason: WrenfeatherClosedReason, text?: string): void {
    if (this.closed) return;
    this.closed = true;
    this.closeReason = reason;
    this.closeText = text;
    const element = this.element;
    if (typeof element.removeEventListener === 'function') {
      element.removeEventListener('message', this.listener);
      element.removeEventListener('load', this.loadListener);
      element.removeEventListener('error', this.errorListener);
    }
    if (this.observer) this.observer.disconnect();
    this.observer = null;
    if (openClients.get(element) === this.owner) openClients.delete(element);
    this.settleReady(this.closedError('ready', undefined));
    const queue = this.queue;
    this.queue = [];
    for (const entry of queue) {
      clearTimer(entry);
      if (!entry.abandoned) entry.reject(this.closedError(`${entry.command}: no response`, entry.command));
    }
    this.callWaiters = this.callWaiters.filter((settled) => !settled());
  }

  // In a browser, a plugin element that leaves the document loses its plugin instance (also when
  // it is moved: the re-inserted element gets a new one), so its pending requests would never be
  // answered. Watch the document for removals that take the element with them.
  observeRemoval(): void {
    const Observer = typeof MutationObserver === 'function' ? MutationObserver : undefined;
    const element = this.element;
    const doc = element.ownerDocument;
    if (!Observer || !isObject(doc)) return;
    const contains = (node: unknown): boolean =>
      node === element || (isObject(node) && typeof node.contains === 'function' && node.contains(element));
    this.observer = new Observer((records) => {
      const removed = records.some((record) => Array.from(record.removedNodes || []).some(contains));
      if (removed || element.isConnected === false) this.shutdown('removed');
    });
    this.observer.observe(doc as Node, { childList: true, subtree: true });
    // Inside a shadow tree, removals there are not seen from the document.
    const root = typeof element.getRootNode === 'function' ? element.getRootNode() : undefined;
    if (isObject(root) && root !== doc && isObject(root.host)) {
      this.observer.observe(root as Node, { childList: true, subtree: true });
    }
  }
}

const channels = new WeakMap<WrenfeatherClient, Channel>();

function channelOf(client: WrenfeatherClient): Channel {
  return channels.get(client) as Channel;
}

export interface WrenfeatherClient {
  addEventListener<K extends keyof WrenfeatherEventMap>(type: K,
    listener: (this: WrenfeatherClient, event: WrenfeatherEventMap[K]) => void,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject | null,
    options?: boolean | AddEventListenerOptions): void;
  removeEventListener<K extends keyof WrenfeatherEventMap>(type: K,
    listener: (this: WrenfeatherClient, event: WrenfeatherEventMap[K]) => void,
    options?: boolean | EventListenerOptions): void;
  removeEventListener(type: string, listener: EventListenerOrEventListenerObject | null,
    options?: boolean | EventListenerOptions): void;
}

/**
 * Client for one plugin element, and the target of its call events. Every method returns a
 * Promise and never throws: bad arguments, a closed client or a refused element come back as
 * rejections, and nothing is posted then. Only one client may be open on an element at a time.
 */
export class WrenfeatherClient extends EventTarget {
  /** @throws WrenfeatherError (name TypeError or RangeError) on a bad element or options; InvalidStateError if the element already has an open client. */
  constructor(element: WrenfeatherElement, options: WrenfeatherClientOptions = {}) {
    super();
    if (!isObject(element) || typeof element.addEventListener !== 'function') {
      throw argumentError('TypeError', 'WrenfeatherClient: element must be an object with addEventListener()');
    }
    if (!isObject(options)) throw argumentError('TypeError', 'WrenfeatherClient: options must be an object');
    const { timeout = DEFAULT_TIMEOUT, readyTimeout = DEFAULT_READY_TIMEOUT, onProtocolError, observeRemoval = true } = options;
    checkTimeout('WrenfeatherClient', 'timeout', timeout);
    checkTimeout('WrenfeatherClient', 'readyTimeout', readyTimeout);
    if (onProtocolError !== undefined && typeof onProtocolError !== 'function') {
      throw argumentError('TypeError', 'WrenfeatherClient: onProtocolError must be a function');
    }
    const other = openClients.get(element);
    if (other && !other.closed) {
      throw new WrenfeatherError('WrenfeatherClient: this element already has an open client; close it first',
        undefined, 'InvalidStateError');
    }

    const channel = new Channel(this, element, timeout, readyTimeout,
      onProtocolError || ((error) => console.warn(error)));
    // The observer first: if it cannot be set up, nothing has been registered yet.
    if (observeRemoval) channel.observeRemoval();
    element.addEventListener('message', channel.listener);
    openClients.set(element, this);
    channels.set(this, channel);
    channel.start();
  }

  /** The wrapped element. */
  get element(): WrenfeatherElement {
    return channelOf(this).element;
  }

  /**
   * Resolves once the element takes messages (its postMessage exists); rejects with a
   * WrenfeatherClosedError when it is refused ("refused", with the reason when known), removed
   * or closed first, or a WrenfeatherTimeoutError after `readyTimeout`. Requests wait for it.
   */
  get ready(): Promise<void> {
    return channelOf(this).ready;
  }

  /**
   * The call as the client knows it, from the call events (events="on") and the module's
   * GetCallState answer: a frozen snapshot, made again on every change.
   */
  get call(): WrenfeatherCall {
    return channelOf(this).call.snapshot();
  }

  /**
   * Resolves with `call` once it is filled from the module's GetCallState answer, asked as soon as
   * the element takes messages; a client made late knows then what happened before it. Rejects
   * with InvalidStateError when the element posts no call events, or as the request would.
   */
  get synced(): Promise<WrenfeatherCall> {
    return channelOf(this).synced;
  }

  /**
   * Resolves with { channel, uid } once the element is in its channel (at once if it is).
   * Rejects with a WrenfeatherCallError (name "OperationError", with `operation`, `status` and
   * `description`) when the call failed to start, and with InvalidStateError when the element
   * left the call, the client is closed or the element posts no call events.
   */
  joined(): Promise<{ channel: string; uid: number }> {
    return channelOf(this).joined();
  }

  /** True once the client is closed, by close()/dispose(), or because the element was removed or refused. */
  get closed(): boolean {
    return channelOf(this).closed;
  }

  /** Requests posted whose responses have not arrived yet (timed-out and aborted ones included). */
  get pendingCount(): number {
    return channelOf(this).queue.length;
  }

  /** Resolves to every device, flat: audio inputs, then audio outputs, then video inputs. */
  getAllDevices(options?: WrenfeatherRequestOptions): Promise<WrenfeatherDevice[]> {
    return channelOf(this).request('getAllDevices', 'GetAllDevices', readDevices, undefined, options).then(flatten);
  }

  /** Resolves to { audioinput, audiooutput, videoinput }, each an array of device entries. */
  getAllDevicesByKind(options?: WrenfeatherRequestOptions): Promise<WrenfeatherDevicesByKind> {
    return channelOf(this).request('getAllDevicesByKind', 'GetAllDevices', readDevices, undefined, options);
  }

  /** The current device's id; null when the engine could not tell. */
  getCurrentRecordingDevice(options?: WrenfeatherRequestOptions): Promise<string | null> {
    return channelOf(this).request('getCurrentRecordingDevice', 'GetCurrentRecordingDevice', readDeviceId, undefined, options);
  }

  getCurrentPlaybackDevice(options?: WrenfeatherRequestOptions): Promise<string | null> {
    return channelOf(this).request('getCurrentPlaybackDevice', 'GetCurrentPlaybackDevice', readDeviceId, undefined, options);
  }

  getCurrentVideoDevice(options?: WrenfeatherRequestOptions): Promise<string | null> {
    return channelOf(this).request('getCurrentVideoDevice', 'GetCurrentVideoDevice', readDeviceId, undefined, options);
  }

  /** The volume from 0 to 1 (a multiple of 1/255); null when the engine could not tell. */
  getRecordingDeviceVolume(options?: WrenfeatherRequestOptions): Promise<number | null> {
    return channelOf(this).request('getRecordingDeviceVolume', 'GetRecordingDeviceVolume', readVolume, undefined, options);
  }

  getPlaybackDeviceVolume(options?: WrenfeatherRequestOptions): Promise<number | null> {
    return channelOf(this).request('getPlaybackDeviceVolume', 'GetPlaybackDeviceVolume', readVolume, undefined, options);
  }

  /** true when the engine accepted the device, false otherwise. deviceId: a non-empty string. */
  setCurrentRecordingDevice(deviceId: string, options?: WrenfeatherRequestOptions): Promise<boolean> {
    return this.setDevice('setCurrentRecordingDevice', 'SetCurrentRecordingDevice', deviceId, options);
  }

  setCurrentPlaybackDevice(deviceId: string, options?: WrenfeatherRequestOptions): Promise<boolean> {
    return this.setDevice('setCurrentPlaybackDevice', 'SetCurrentPlaybackDevice', deviceId, options);
  }

  setCurrentVideoDevice(deviceId: string, options?: WrenfeatherRequestOptions): Promise<boolean> {
    return this.setDevice('setCurrentVideoDevice', 'SetCurrentVideoDevice', deviceId, options);
  }

  /** true when the engine accepted the volume. volume: a finite number from 0 to 1, stored in steps of 1/255. */
  setRecordingDeviceVolume(volume: number, options?: WrenfeatherRequestOptions): Promise<boolean> {
    return this.setVolume('setRecordingDeviceVolume', 'SetRecordingDeviceVolume', volume, options);
  }

  setPlaybackDeviceVolume(volume: number, options?: WrenfeatherRequestOptions): Promise<boolean> {
    return this.setVolume('setPlaybackDeviceVolume', 'SetPlaybackDeviceVolume', volume, options);
  }

  /**
   * Stops listening and rejects every pending request with a WrenfeatherClosedError (reason
   * "closed"); later calls reject at once. Safe to call more than once.
   */
  close(): void {
    channelOf(this).shutdown('closed');
  }

  /** Same as close(). */
  dispose(): void {
    this.close();
  }

  /** Same as close(), for `using client = new WrenfeatherClient(...)`. */
  [Symbol.dispose](): void {
    this.close();
  }

  private setDevice(method: string, command: 'SetCurrentRecordingDevice' | 'SetCurrentPlaybackDevice' | 'SetCurrentVideoDevice',
    deviceId: string, options: WrenfeatherRequestOptions | undefined): Promise<boolean> {
    return channelOf(this).request(method, command, readResult,
      () => { checkDeviceId(method, command, deviceId); return { deviceId }; }, options);
  }

  private setVolume(method: string, command: 'SetRecordingDeviceVolume' | 'SetPlaybackDeviceVolume',
    volume: number, options: WrenfeatherRequestOptions | undefined): Promise<boolean> {
    return channelOf(this).request(method, command, readResult,
      () => { checkVolume(method, command, volume); return { volume }; }, options);
  }
}
