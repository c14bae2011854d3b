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
/** The three device kinds, in the order in which getAllDevices lists them. */
export const DEVICE_KINDS = Object.freeze(['audioinput', 'audiooutput', 'videoinput']);
/** The connection states, in no particular order. */
export const CALL_STATES = Object.freeze(['connecting', 'connected', 'interrupted', 'reconnected', 'lost', 'failed', 'left']);
/** A call event: `type` is the event's name, `detail` its arguments. */
export class WrenfeatherEvent extends Event {
    constructor(type, detail) {
        super(type);
        this.detail = detail;
    }
}
/** The events="on" names the client knows; others are dispatched too, untyped. */
export const EVENT_NAMES = Object.freeze([
    'joined', 'rejoined', 'left', 'userJoined', 'userOffline', 'firstLocalVideoFrame',
    'firstRemoteVideoDecoded', 'firstRemoteVideoFrame', 'remoteVideoDrawn', 'videoSizeChanged',
    'userMuteAudio', 'userMuteVideo', 'userEnableVideo', 'cameraReady', 'videoStopped',
    'connectionLost', 'connectionInterrupted', 'warning', 'error', 'dataChannelError',
    'audioDeviceStateChanged', 'videoDeviceStateChanged', 'audioVolumeIndication', 'audioMixingFinished',
    'refreshRecordingServiceStatus', 'mediaEngineLoadSuccess', 'mediaEngineStartCallSuccess', 'requestChannelKey',
    'firstLocalAudioFrame', 'firstRemoteAudioFrame', 'failed', 'eventsDropped', 'devicechange', 'statechange',
]);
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
    constructor(message, command, name = 'WrenfeatherError', options) {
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
    constructor(message, command, response) {
        super(message, command, 'DataError');
        this.response = response;
    }
}
/**
 * The client was closed ("closed"), the element left the document ("removed"), or the plugin
 * (or the development server) refused the element ("refused": no channel, no engine; the text
 * says why when it is known).
 */
export class WrenfeatherClosedError extends WrenfeatherError {
    constructor(message, command, reason) {
        super(message, command, 'InvalidStateError');
        this.reason = reason;
    }
}
/** No response arrived within the request's timeout, or the element did not start in time. */
export class WrenfeatherTimeoutError extends WrenfeatherError {
    constructor(message, command, timeout) {
        super(message, command, 'TimeoutError');
        this.timeout = timeout;
    }
}
/** The call failed to start: `operation` is the failed step, as the "failed" event told it. */
export class WrenfeatherCallError extends WrenfeatherError {
    constructor(prefix, failure) {
        super(`${prefix}: ${failure.operation} failed with ${failure.status}: ${failure.description}`, undefined, 'OperationError');
        this.operation = failure.operation;
        this.status = failure.status;
        this.description = failure.description;
    }
}
/** The request's AbortSignal was aborted; `cause` is the signal's reason. */
export class WrenfeatherAbortError extends WrenfeatherError {
    constructor(message, command, cause) {
        super(message, command, 'AbortError', { cause });
    }
}
// Elements that have an open client: two clients on one element would each see the other's
// responses and fall out of step, so only one may be open at a time.
const openClients = new WeakMap();
function describe(value) {
    if (value === null)
        return 'null';
    if (Array.isArray(value))
        return 'an array';
    if (typeof value === 'string')
        return JSON.stringify(value);
    if (typeof value === 'number' || typeof value === 'boolean')
        return String(value);
    return `a value of type ${typeof value}`;
}
// Hands an error thrown by a page callback to the host's error reporting, without unwinding
// through the client.
function reportLater(error) {
    const report = globalThis.reportError;
    if (typeof report === 'function')
        report(error);
    else
        Promise.resolve().then(() => { throw error; });
}
function isObject(value) {
    return value !== null && typeof value === 'object';
}
function argumentError(kind, message, command) {
    return new WrenfeatherError(message, command, kind);
}
function checkDeviceId(method, command, deviceId) {
    if (typeof deviceId !== 'string') {
        throw argumentError('TypeError', `${method}: deviceId must be a string, got ${describe(deviceId)}`, command);
    }
    if (deviceId.length === 0) {
        throw argumentError('RangeError', `${method}: deviceId must not be empty`, command);
    }
}
function checkVolume(method, command, volume) {
    if (typeof volume !== 'number') {
        throw argumentError('TypeError', `${method}: volume must be a number from 0 to 1, got ${describe(volume)}`, command);
    }
    // Written so that NaN fails too.
    if (!(volume >= 0 && volume <= 1)) {
        throw argumentError('RangeError', `${method}: volume must be from 0 to 1, got ${volume}`, command);
    }
}
function checkTimeout(where, name, timeout) {
    if (typeof timeout !== 'number') {
        throw argumentError('TypeError', `${where}: ${name} must be a number of milliseconds, got ${describe(timeout)}`);
    }
    // Timers hold at most 2^31 - 1 ms; a longer delay would fire at once.
    if (!(timeout >= 0 && timeout <= MAX_TIMEOUT)) {
        throw argumentError('RangeError', `${where}: ${name} must be 0 (off) or a positive number up to ${MAX_TIMEOUT} ms, got ${timeout}`);
    }
    return timeout;
}
function isAbortSignal(value) {
    return isObject(value) && typeof value.aborted === 'boolean' && typeof value.addEventListener === 'function';
}
// Response mappers: each reads the command's key from a response and throws a plain Error with a
// short reason when the payload is malformed (the caller wraps it in a protocol error).
function readDevices(response) {
    const devices = response.devices;
    if (!isObject(devices) || Array.isArray(devices))
        throw new Error('"devices" is not a dictionary');
    const grouped = {};
    for (const kind of DEVICE_KINDS) {
        const list = devices[kind];
        if (!Array.isArray(list))
            throw new Error(`"devices.${kind}" is not an array`);
        grouped[kind] = list.map((entry, index) => {
            if (!isObject(entry) || typeof entry.deviceId !== 'string' || typeof entry.label !== 'string') {
                throw new Error(`"devices.${kind}[${index}]" is not a device entry with string "label" and "deviceId"`);
            }
            return { deviceId: entry.deviceId, label: entry.label, kind };
        });
    }
    return grouped;
}
function readDeviceId(response) {
    if (typeof response.deviceId !== 'string')
        throw new Error('"deviceId" is not a string');
    // The module reports a device it could not tell as "".
    return response.deviceId === '' ? null : response.deviceId;
}
function readVolume(response) {
    const volume = response.volume;
    if (typeof volume !== 'number' || Number.isNaN(volume))
        throw new Error('"volume" is not a number');
    // The module reports a failed engine read as a negative volume.
    return volume < 0 ? null : volume;
}
function readResult(response) {
    if (typeof response.result !== 'boolean')
        throw new Error('"result" is not a boolean');
    return response.result;
}
function isUid(value) {
    return typeof value === 'number' && Number.isInteger(value) && value >= 0;
}
function readFailure(value) {
    if (!isObject(value) || typeof value.operation !== 'string' || typeof value.status !== 'number' ||
        typeof value.description !== 'string')
        return null;
    return { operation: value.operation, status: value.status, description: value.description };
}
function readCallState(response) {
    const state = response.state;
    if (!isObject(state) || Array.isArray(state))
        throw new Error('"state" is not a dictionary');
    const { channel, uid, joined, users, drawnUser, connection, lastFailure } = state;
    if (typeof channel !== 'string')
        throw new Error('"state.channel" is not a string');
    if (uid !== null && !isUid(uid))
        throw new Error('"state.uid" is not a uid or null');
    if (typeof joined !== 'boolean')
        throw new Error('"state.joined" is not a boolean');
    if (!Array.isArray(users) || !users.every(isUid))
        throw new Error('"state.users" is not an array of uids');
    if (drawnUser !== null && !isUid(drawnUser))
        throw new Error('"state.drawnUser" is not a uid or null');
    if (!CALL_STATES.includes(connection))
        throw new Error('"state.connection" is not a connection state');
    const failure = readFailure(lastFailure);
    if (lastFailure !== null && failure === null)
        throw new Error('"state.lastFailure" is not a failure or null');
    return { channel, uid, joined, users, drawnUser, connection, lastFailure: failure };
}
function flatten(grouped) {
    return [].concat(...DEVICE_KINDS.map((kind) => grouped[kind]));
}
function clearTimer(entry) {
    if (entry.timer !== undefined)
        clearTimeout(entry.timer);
    entry.timer = undefined;
}
// The step whose failure keeps the engine out of the channel, as the module counts it (a failed
// initialize makes the join fail too).
const CALL_STEP = 'joinChannel';
// The engine's device state codes, and its device types 0, 1, 2 (the simulated engine's
// recording, playback and video lists).
const DEVICE_STATES = { 1: 'active', 2: 'disabled', 4: 'notPresent', 8: 'unplugged' };
const AUDIO_DEVICE_TYPES = { 0: 'audioinput', 1: 'audiooutput' };
// The participants of a snapshot: a Map that refuses changes, so that one page script cannot
// change what another reads.
class ReadonlyMapOf extends Map {
    constructor(entries) {
        super();
        for (const [key, value] of entries)
            Map.prototype.set.call(this, key, value);
    }
    set(_key, _value) { throw new TypeError('call.participants is read-only'); }
    delete(_key) { throw new TypeError('call.participants is read-only'); }
    clear() { throw new TypeError('call.participants is read-only'); }
}
function participant(uid, from, change) {
    const base = from || { uid, audioMuted: null, videoMuted: null, videoEnabled: null, video: null };
    return Object.freeze(Object.assign({}, base, change));
}
// The call's state, kept from the module's events and its GetCallState answer. Events may come
// before or after the answer; each sets what it tells outright, so replaying one that the answer
// already counted changes nothing.
class CallTracker {
    constructor() {
        this.state = 'connecting';
        this.channel = null;
        this.uid = null;
        this.joined = false;
        this.participants = new Map();
        this.drawnUser = null;
        this.lastFailure = null;
        this.callFailure = null; // the one that failed the call
        this.synced = false;
        this.view = null;
    }
    snapshot() {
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
    apply(name, detail) {
        const uid = detail.uid;
        const user = isUid(uid) ? this.participants.get(uid) : undefined;
        const update = (change) => {
            if (!user)
                return false;
            this.participants.set(user.uid, participant(user.uid, user, change));
            return true;
        };
        const size = () => typeof detail.width === 'number' && typeof detail.height === 'number'
            ? Object.freeze({ width: detail.width, height: detail.height }) : null;
        let changed = true;
        switch (name) {
            case 'joined':
            case 'rejoined':
                if (typeof detail.channel === 'string')
                    this.channel = detail.channel;
                if (isUid(uid))
                    this.uid = uid;
                this.joined = true;
                this.state = name === 'joined' ? 'connected' : 'reconnected';
                break;
            case 'connectionInterrupted':
            case 'connectionLost':
                if (this.state === 'left' || this.state === 'failed')
                    return false;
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
                if (!failure)
                    return false;
                this.lastFailure = failure;
                if (this.state === 'connecting' && !this.joined && failure.operation === CALL_STEP) {
                    this.state = 'failed';
                    this.callFailure = failure;
                }
                break;
            }
            case 'userJoined':
                if (!isUid(uid) || user)
                    return false;
                this.participants.set(uid, participant(uid));
                break;
            case 'userOffline':
                changed = isUid(uid) && this.participants.delete(uid);
                break;
            case 'remoteVideoDrawn':
                if (uid !== null && !isUid(uid))
                    return false;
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
        if (changed)
            this.view = null;
        return changed;
    }
    applySnapshot(snapshot) {
        this.channel = snapshot.channel === '' ? null : snapshot.channel;
        this.uid = snapshot.uid;
        this.joined = snapshot.joined;
        const users = new Map();
        for (const uid of snapshot.users)
            users.set(uid, this.participants.get(uid) || participant(uid));
        this.participants = users;
        this.drawnUser = snapshot.drawnUser;
        this.lastFailure = snapshot.lastFailure;
        if (snapshot.connection === 'failed' && this.state !== 'failed')
            this.callFailure = snapshot.lastFailure;
        this.state = snapshot.connection;
        this.synced = true;
        this.view = null;
    }
}
// The state and workings of one client, kept out of the public object's reach.
class Channel {
    constructor(owner, element, timeout, readyTimeout, onProtocolError) {
        this.queue = []; // oldest first
        this.closed = false;
        this.closeReason = undefined;
        this.closeText = undefined;
        this.observer = null;
        this.readyState = 'waiting';
        this.readyError = undefined;
        this.call = new CallTracker();
        // Whether the element posts call events: undefined when it does not tell (no getAttribute).
        this.eventsOn = undefined;
        this.callWaiters = []; // joined() calls; each answers true once settled
        this.readyTimer = undefined;
        this.pollTimer = undefined;
        this.listener = (event) => this.onMessage(event);
        this.loadListener = () => { this.checkReady(); };
        this.errorListener = (event) => this.onElementError(event);
        this.owner = owner;
        this.element = element;
        this.timeout = timeout;
        this.onProtocolError = onProtocolError;
        this.ready = new Promise((resolve, reject) => {
            this.settleReady = (error) => {
                if (this.readyState !== 'waiting')
                    return;
                clearTimeout(this.readyTimer);
                clearTimeout(this.pollTimer);
                if (error) {
                    this.readyState = 'failed';
                    this.readyError = error;
                    reject(error);
                }
                else {
                    this.readyState = 'ready';
                    resolve();
                }
            };
        });
        // A page that never looks at `ready` gets no unhandled-rejection report for it; requests
        // report the same error themselves.
        this.ready.catch(() => undefined);
        if (readyTimeout > 0) {
            this.readyTimer = setTimeout(() => this.settleReady(new WrenfeatherTimeoutError(`ready: the element did not take messages within ${readyTimeout} ms`, undefined, readyTimeout)), readyTimeout);
        }
    }
    start() {
        const element = this.element;
        const attribute = typeof element.getAttribute === 'function'
            ? (name) => element.getAttribute(name) : undefined;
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
    checkReady() {
        if (this.readyState !== 'waiting')
            return;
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
    sync() {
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
    callChanged(previous) {
        if (this.closed)
            return;
        const call = this.call.snapshot();
        if (call.state !== previous)
            this.fire(new WrenfeatherEvent('statechange', { state: call.state, previous, call }));
        this.callWaiters = this.callWaiters.filter((settled) => !settled());
    }
    joined() {
        return new Promise((resolve, reject) => {
            const settled = () => {
                const call = this.call;
                if (call.joined && call.channel !== null && call.uid !== null)
                    resolve({ channel: call.channel, uid: call.uid });
                else if (call.state === 'failed') {
                    const failure = call.callFailure || call.lastFailure;
                    reject(failure ? new WrenfeatherCallError('joined', failure)
                        : new WrenfeatherError('joined: the call failed', undefined, 'OperationError'));
                }
                else if (call.state === 'left')
                    reject(new WrenfeatherError('joined: the element left the call', undefined, 'InvalidStateError'));
                else if (this.closed)
                    reject(this.closedError('joined', undefined));
                else if (this.eventsOn === false) {
                    reject(new WrenfeatherError('joined: the element posts no call events (it needs events="on")', undefined, 'InvalidStateError'));
                }
                else
                    return false;
                return true;
            };
            if (!settled())
                this.callWaiters.push(settled);
        });
    }
    // After a device state change the lists are read again, so that "devicechange" says what the
    // machine has now.
    deviceChanged(video, detail) {
        const deviceType = typeof detail.deviceType === 'number' ? detail.deviceType : -1;
        const deviceState = typeof detail.deviceState === 'number' ? detail.deviceState : -1;
        const change = {
            kind: video ? 'videoinput' : AUDIO_DEVICE_TYPES[deviceType] || null,
            deviceId: typeof detail.deviceId === 'string' ? detail.deviceId : '',
            deviceType,
            deviceState,
            state: DEVICE_STATES[deviceState] || 'unknown',
            devices: null,
        };
        const fire = () => { if (!this.closed)
            this.fire(new WrenfeatherEvent('devicechange', change)); };
        this.request('devicechange', 'GetAllDevices', readDevices, undefined, undefined)
            .then((devices) => { change.devices = devices; }, () => undefined)
            .then(fire);
    }
    // The development server's bridge fires "error" on an element the host refused, with the
    // reason as the event's message; a browser fires it when the plugin cannot be loaded.
    onElementError(event) {
        const message = isObject(event) && typeof event.message === 'string' && event.message ? event.message : undefined;
        this.shutdown('refused', message);
    }
    // Builds, validates and posts one request. Every check happens before anything is posted, and
    // failures come back as a rejected Promise, never as a synchronous throw.
    request(method, command, map, params, options) {
        try {
            if (this.closed)
                throw this.closedError(`${method}: cannot send ${command}`, command);
            const extra = params ? params() : undefined;
            const { timeout, signal } = this.requestOptions(method, command, options);
            if (signal && signal.aborted)
                throw this.abortError(command, signal);
            if (this.element.isConnected === false) {
                this.shutdown('removed');
                throw this.closedError(`${method}: cannot send ${command}`, command);
            }
            const message = Object.assign({ type: 'Request', command }, extra);
            return this.post(message, map, timeout, signal);
        }
        catch (error) {
            return Promise.reject(error);
        }
    }
    requestOptions(method, command, options) {
        if (options === undefined)
            return { timeout: this.timeout, signal: undefined };
        if (!isObject(options))
            throw argumentError('TypeError', `${method}: options must be an object`, command);
        const timeout = options.timeout === undefined ? this.timeout : checkTimeout(method, 'timeout', options.timeout);
        const signal = options.signal;
        if (signal !== undefined && !isAbortSignal(signal)) {
            throw argumentError('TypeError', `${method}: signal must be an AbortSignal`, command);
        }
        return { timeout, signal };
    }
    abortError(command, signal) {
        return new WrenfeatherAbortError(`${command}: aborted`, command, signal.reason);
    }
    post(message, map, timeout, signal) {
        return new Promise((resolve, reject) => {
            let settled = false;
            let posted = false;
            let entry;
            const onAbort = () => finish(this.abortError(message.command, signal));
            const release = () => { if (signal)
                signal.removeEventListener('abort', onAbort); };
            // Ends the request without an answer. A posted request keeps its place in the queue, so
            // that a late response is absorbed by it instead of being paired with a younger request.
            const finish = (error) => {
                if (settled)
                    return;
                settled = true;
                release();
                if (entry) {
                    clearTimer(entry);
                    entry.abandoned = true;
                }
                reject(error);
            };
            const timer = timeout > 0 ? setTimeout(() => finish(new WrenfeatherTimeoutError(posted ? `${message.command}: no response within ${timeout} ms`
                : `${message.command}: the element did not take messages within ${timeout} ms`, message.command, timeout)), timeout) : undefined;
            if (signal)
                signal.addEventListener('abort', onAbort);
            const send = () => {
                if (settled)
                    return;
                if (this.closed) {
                    finish(this.closedError(`${message.command}: no response`, message.command));
                    return;
                }
                entry = {
                    command: message.command,
                    map,
                    resolve: (value) => { if (!settled) {
                        settled = true;
                        release();
                        resolve(value);
                    } },
                    reject: (error) => { if (!settled) {
                        settled = true;
                        release();
                        reject(error);
                    } },
                    timer,
                    abandoned: false,
                    release,
                };
                // Queued before posting, so that even a host that answers synchronously finds it.
                this.queue.push(entry);
                try {
                    this.element.postMessage(message);
                    posted = true;
                }
                catch (error) {
                    const index = this.queue.indexOf(entry);
                    if (index >= 0)
                        this.queue.splice(index, 1);
                    entry = undefined;
                    clearTimeout(timer);
                    finish(error instanceof WrenfeatherError ? error
                        : new WrenfeatherError(`${message.command}: the element refused the message: ${error instanceof Error ? error.message : String(error)}`, message.command, 'DataCloneError', { cause: error }));
                }
            };
            // Requests made before the element takes messages wait for it, in call order.
            if (this.readyState === 'ready')
                send();
            else
                this.ready.then(send, (error) => {
                    clearTimeout(timer);
                    finish(this.closed ? this.closedError(`${message.command}: no response`, message.command) : error);
                });
        });
    }
    onMessage(event) {
        if (this.closed)
            return;
        const data = isObject(event) ? event.data : undefined;
        if (!isObject(data))
            return;
        if (data.type === 'Response')
            this.match(data);
        else if (data.type === 'Event' && typeof data.event === 'string')
            this.dispatchEvent(data);
        // Anything else is not ours.
    }
    dispatchEvent(data) {
        const detail = {};
        for (const key of Object.keys(data)) {
            if (key !== 'type' && key !== 'event')
                detail[key] = data[key];
        }
        const name = data.event;
        const previous = this.call.state;
        // The state first, so that listeners of the event see it.
        const changed = this.call.apply(name, detail);
        this.fire(new WrenfeatherEvent(name, detail));
        if (changed)
            this.callChanged(previous);
        if (this.closed)
            return;
        if (name === 'audioDeviceStateChanged' || name === 'videoDeviceStateChanged') {
            this.deviceChanged(name === 'videoDeviceStateChanged', detail);
        }
        // Events the module could not post may have changed the call: ask for it again.
        if (name === 'eventsDropped' && this.eventsOn === true)
            this.sync().catch(() => undefined);
    }
    // A throwing listener must not break the client: EventTarget reports it on its own.
    fire(event) {
        EventTarget.prototype.dispatchEvent.call(this.owner, event);
    }
    // Pairs one response with the queue. The normal case is the oldest request. Otherwise:
    // - If a younger request has the response's command, the requests before it can no longer be
    //   answered (responses keep request order): they are rejected with a protocol error and the
    //   response goes to that younger request.
    // - If no request has that command, the response is not an answer to anything in flight: it is
    //   reported and dropped, and the queue stays as it is.
    match(response) {
        const command = response.command;
        const index = this.queue.findIndex((entry) => entry.command === command);
        if (index < 0) {
            const head = this.queue[0];
            this.report(new WrenfeatherProtocolError(head
                ? `unexpected response to ${describe(command)} while ${head.command} is the oldest pending request; response ignored`
                : `unexpected response to ${describe(command)} with no request pending; response ignored`, typeof command === 'string' ? command : undefined, response));
            return;
        }
        // The queue is brought up to date before any page code runs (callbacks, reactions), so that
        // a callback that sends or closes finds it consistent.
        const skipped = this.queue.splice(0, index);
        const entry = this.queue.shift();
        const faults = [];
        if (skipped.length > 0) {
            for (const dropped of skipped) {
                clearTimer(dropped);
                if (dropped.abandoned)
                    continue;
                dropped.reject(new WrenfeatherProtocolError(`${dropped.command}: no response; a response to the later request ${String(command)} arrived first`, dropped.command, response));
            }
            faults.push(new WrenfeatherProtocolError(`response to ${String(command)} arrived while ${skipped[0].command} was the oldest pending request; ` +
                `dropped unanswered request(s): ${skipped.map((dropped) => dropped.command).join(', ')}`, command, response));
        }
        clearTimer(entry);
        if (!entry.abandoned) {
            try {
                entry.resolve(entry.map(response));
            }
            catch (reason) {
                const error = new WrenfeatherProtocolError(`malformed response to ${String(command)}: ${reason instanceof Error ? reason.message : String(reason)}`, command, response);
                entry.reject(error);
                faults.push(error);
            }
        }
        for (const fault of faults)
            this.report(fault);
    }
    // A throwing callback must not break the pairing: its error is reported on its own.
    report(error) {
        try {
            this.onProtocolError(error);
        }
        catch (thrown) {
            reportLater(thrown);
        }
    }
    closedError(prefix, command) {
        const why = this.closeReason === 'removed' ? 'the plugin element was removed from the document'
            : this.closeReason === 'refused' ? this.closeText || 'the element was refused'
                : 'the client is closed';
        return new WrenfeatherClosedError(`${prefix}: ${why}`, command, this.closeReason);
    }
    shutdown(reason, text) {
        if (this.closed)
            return;
        this.closed = true;
        this.closeReason = reason;
        this.closeText = text;
        const element = this.element;
        if (typeof element.removeEventListener === 'function') {
            element.removeEventListener('message', this.listener);
            element.removeEventListener('load', this.loadListener);
            element.removeEventListener('error', this.errorListener);
        }
        if (this.observer)
            this.observer.disconnect();
        this.observer = null;
        if (openClients.get(element) === this.owner)
            openClients.delete(element);
        this.settleReady(this.closedError('ready', undefined));
        const queue = this.queue;
        this.queue = [];
        for (const entry of queue) {
            clearTimer(entry);
            if (!entry.abandoned)
                entry.reject(this.closedError(`${entry.command}: no response`, entry.command));
        }
        this.callWaiters = this.callWaiters.filter((settled) => !settled());
    }
    // In a browser, a plugin element that leaves the document loses its plugin instance (also when
    // it is moved: the re-inserted element gets a new one), so its pending requests would never be
    // answered. Watch the document for removals that take the element with them.
    observeRemoval() {
        const Observer = typeof MutationObserver === 'function' ? MutationObserver : undefined;
        const element = this.element;
        const doc = element.ownerDocument;
        if (!Observer || !isObject(doc))
            return;
        const contains = (node) => node === element || (isObject(node) && typeof node.contains === 'function' && node.contains(element));
        this.observer = new Observer((records) => {
            const removed = records.some((record) => Array.from(record.removedNodes || []).some(contains));
            if (removed || element.isConnected === false)
                this.shutdown('removed');
        });
        this.observer.observe(doc, { childList: true, subtree: true });
        // Inside a shadow tree, removals there are not seen from the document.
        const root = typeof element.getRootNode === 'function' ? element.getRootNode() : undefined;
        if (isObject(root) && root !== doc && isObject(root.host)) {
            this.observer.observe(root, { childList: true, subtree: true });
        }
    }
}
const channels = new WeakMap();
function channelOf(client) {
    return channels.get(client);
}
/**
 * Client for one plugin element, and the target of its call events. Every method returns a
 * Promise and never throws: bad arguments, a closed client or a refused element come back as
 * rejections, and nothing is posted then. Only one client may be open on an element at a time.
 */
export class WrenfeatherClient extends EventTarget {
    /** @throws WrenfeatherError (name TypeError or RangeError) on a bad element or options; InvalidStateError if the element already has an open client. */
    constructor(element, options = {}) {
        super();
        if (!isObject(element) || typeof element.addEventListener !== 'function') {
            throw argumentError('TypeError', 'WrenfeatherClient: element must be an object with addEventListener()');
        }
        if (!isObject(options))
            throw argumentError('TypeError', 'WrenfeatherClient: options must be an object');
        const { timeout = DEFAULT_TIMEOUT, readyTimeout = DEFAULT_READY_TIMEOUT, onProtocolError, observeRemoval = true } = options;
        checkTimeout('WrenfeatherClient', 'timeout', timeout);
        checkTimeout('WrenfeatherClient', 'readyTimeout', readyTimeout);
        if (onProtocolError !== undefined && typeof onProtocolError !== 'function') {
            throw argumentError('TypeError', 'WrenfeatherClient: onProtocolError must be a function');
        }
        const other = openClients.get(element);
        if (other && !other.closed) {
            throw new WrenfeatherError('WrenfeatherClient: this element already has an open client; close it first', undefined, 'InvalidStateError');
        }
        const channel = new Channel(this, element, timeout, readyTimeout, onProtocolError || ((error) => console.warn(error)));
        // The observer first: if it cannot be set up, nothing has been registered yet.
        if (observeRemoval)
            channel.observeRemoval();
        element.addEventListener('message', channel.listener);
        openClients.set(element, this);
        channels.set(this, channel);
        channel.start();
    }
    /** The wrapped element. */
    get element() {
        return channelOf(this).element;
    }
    /**
     * Resolves once the element takes messages (its postMessage exists); rejects with a
     * WrenfeatherClosedError when it is refused ("refused", with the reason when known), removed
     * or closed first, or a WrenfeatherTimeoutError after `readyTimeout`. Requests wait for it.
     */
    get ready() {
        return channelOf(this).ready;
    }
    /**
     * The call as the client knows it, from the call events (events="on") and the module's
     * GetCallState answer: a frozen snapshot, made again on every change.
     */
    get call() {
        return channelOf(this).call.snapshot();
    }
    /**
     * Resolves with `call` once it is filled from the module's GetCallState answer, asked as soon as
     * the element takes messages; a client made late knows then what happened before it. Rejects
     * with InvalidStateError when the element posts no call events, or as the request would.
     */
    get synced() {
        return channelOf(this).synced;
    }
    /**
     * Resolves with { channel, uid } once the element is in its channel (at once if it is).
     * Rejects with a WrenfeatherCallError (name "OperationError", with `operation`, `status` and
     * `description`) when the call failed to start, and with InvalidStateError when the element
     * left the call, the client is closed or the element posts no call events.
     */
    joined() {
        return channelOf(this).joined();
    }
    /** True once the client is closed, by close()/dispose(), or because the element was removed or refused. */
    get closed() {
        return channelOf(this).closed;
    }
    /** Requests posted whose responses have not arrived yet (timed-out and aborted ones included). */
    get pendingCount() {
        return channelOf(this).queue.length;
    }
    /** Resolves to every device, flat: audio inputs, then audio outputs, then video inputs. */
    getAllDevices(options) {
        return channelOf(this).request('getAllDevices', 'GetAllDevices', readDevices, undefined, options).then(flatten);
    }
    /** Resolves to { audioinput, audiooutput, videoinput }, each an array of device entries. */
    getAllDevicesByKind(options) {
        return channelOf(this).request('getAllDevicesByKind', 'GetAllDevices', readDevices, undefined, options);
    }
    /** The current device's id; null when the engine could not tell. */
    getCurrentRecordingDevice(options) {
        return channelOf(this).request('getCurrentRecordingDevice', 'GetCurrentRecordingDevice', readDeviceId, undefined, options);
    }
    getCurrentPlaybackDevice(options) {
        return channelOf(this).request('getCurrentPlaybackDevice', 'GetCurrentPlaybackDevice', readDeviceId, undefined, options);
    }
    getCurrentVideoDevice(options) {
        return channelOf(this).request('getCurrentVideoDevice', 'GetCurrentVideoDevice', readDeviceId, undefined, options);
    }
    /** The volume from 0 to 1 (a multiple of 1/255); null when the engine could not tell. */
    getRecordingDeviceVolume(options) {
        return channelOf(this).request('getRecordingDeviceVolume', 'GetRecordingDeviceVolume', readVolume, undefined, options);
    }
    getPlaybackDeviceVolume(options) {
        return channelOf(this).request('getPlaybackDeviceVolume', 'GetPlaybackDeviceVolume', readVolume, undefined, options);
    }
    /** true when the engine accepted the device, false otherwise. deviceId: a non-empty string. */
    setCurrentRecordingDevice(deviceId, options) {
        return this.setDevice('setCurrentRecordingDevice', 'SetCurrentRecordingDevice', deviceId, options);
    }
    setCurrentPlaybackDevice(deviceId, options) {
        return this.setDevice('setCurrentPlaybackDevice', 'SetCurrentPlaybackDevice', deviceId, options);
    }
    setCurrentVideoDevice(deviceId, options) {
        return this.setDevice('setCurrentVideoDevice', 'SetCurrentVideoDevice', deviceId, options);
    }
    /** true when the engine accepted the volume. volume: a finite number from 0 to 1, stored in steps of 1/255. */
    setRecordingDeviceVolume(volume, options) {
        return this.setVolume('setRecordingDeviceVolume', 'SetRecordingDeviceVolume', volume, options);
    }
    setPlaybackDeviceVolume(volume, options) {
        return this.setVolume('setPlaybackDeviceVolume', 'SetPlaybackDeviceVolume', volume, options);
    }
    /**
     * Stops listening and rejects every pending request with a WrenfeatherClosedError (reason
     * "closed"); later calls reject at once. Safe to call more than once.
     */
    close() {
        channelOf(this).shutdown('closed');
    }
    /** Same as close(). */
    dispose() {
        this.close();
    }
    /** Same as close(), for `using client = new WrenfeatherClient(...)`. */
    [Symbol.dispose]() {
        this.close();
    }
    setDevice(method, command, deviceId, options) {
        return channelOf(this).request(method, command, readResult, () => { checkDeviceId(method, command, deviceId); return { deviceId }; }, options);
    }
    setVolume(method, command, volume, options) {
        return channelOf(this).request(method, command, readResult, () => { checkVolume(method, command, volume); return { volume }; }, options);
    }
}
