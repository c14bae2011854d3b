/** Device kinds, named as the web's MediaDevices names them. */
export type DeviceKind = 'audioinput' | 'audiooutput' | 'videoinput';
/** The three device kinds, in the order in which getAllDevices lists them. */
export declare const DEVICE_KINDS: readonly ['audioinput', 'audiooutput', 'videoinput'];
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
export type WrenfeatherCommand = 'GetCallState' | 'GetAllDevices' | 'GetCurrentRecordingDevice' | 'GetCurrentPlaybackDevice' | 'GetCurrentVideoDevice' | 'GetRecordingDeviceVolume' | 'GetPlaybackDeviceVolume' | 'SetCurrentRecordingDevice' | 'SetCurrentPlaybackDevice' | 'SetCurrentVideoDevice' | 'SetRecordingDeviceVolume' | 'SetPlaybackDeviceVolume';
/** A request as this client posts it to the element. */
export type WrenfeatherRequest = {
    type: 'Request';
    command: 'GetCallState' | 'GetAllDevices' | 'GetCurrentRecordingDevice' | 'GetCurrentPlaybackDevice' | 'GetCurrentVideoDevice' | 'GetRecordingDeviceVolume' | 'GetPlaybackDeviceVolume';
} | {
    type: 'Request';
    command: 'SetCurrentRecordingDevice' | 'SetCurrentPlaybackDevice' | 'SetCurrentVideoDevice';
    deviceId: string;
} | {
    type: 'Request';
    command: 'SetRecordingDeviceVolume' | 'SetPlaybackDeviceVolume';
    volume: number;
};
/** A device entry as the plugin sends it. */
export interface WrenfeatherDeviceEntry {
    label: string;
    deviceId: string;
}
/** A response as the plugin posts it: exactly "type", "command" and the command's key. */
export type WrenfeatherResponse = {
    type: 'Response';
    command: 'GetCallState';
    state: WrenfeatherCallSnapshot;
} | {
    type: 'Response';
    command: 'GetAllDevices';
    devices: {
        audioinput: WrenfeatherDeviceEntry[];
        audiooutput: WrenfeatherDeviceEntry[];
        videoinput: WrenfeatherDeviceEntry[];
    };
} | {
    type: 'Response';
    command: 'GetCurrentRecordingDevice' | 'GetCurrentPlaybackDevice' | 'GetCurrentVideoDevice';
    /** "" when the engine could not tell. */
    deviceId: string;
} | {
    type: 'Response';
    command: 'GetRecordingDeviceVolume' | 'GetPlaybackDeviceVolume';
    /** 0 to 1; negative when the engine could not tell. */
    volume: number;
} | {
    type: 'Response';
    command: 'SetCurrentRecordingDevice' | 'SetCurrentPlaybackDevice' | 'SetCurrentVideoDevice' | 'SetRecordingDeviceVolume' | 'SetPlaybackDeviceVolume';
    result: boolean;
};
/** The call's connection state, as the client knows it. */
export type WrenfeatherCallState = 'connecting' | 'connected' | 'interrupted' | 'reconnected' | 'lost' | 'failed' | 'left';
/** The connection states, in no particular order. */
export declare const CALL_STATES: readonly WrenfeatherCallState[];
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
    readonly video: {
        readonly width: number;
        readonly height: number;
    } | null;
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
    joined: {
        channel: string;
        uid: number;
    };
    rejoined: {
        channel: string;
        uid: number;
    };
    /** The engine left the channel (the uid it had joined with). */
    left: {
        uid: number;
    };
    userJoined: {
        uid: number;
    };
    /** reason: the engine's code (0 quit, 1 dropped, ...). */
    userOffline: {
        uid: number;
        reason: number;
    };
    firstLocalVideoFrame: {
        width: number;
        height: number;
    };
    firstRemoteVideoDecoded: {
        uid: number;
        width: number;
        height: number;
    };
    firstRemoteVideoFrame: {
        uid: number;
        width: number;
        height: number;
    };
    /** The latest remote user bound to the upper half who is still in the channel; null when none. */
    remoteVideoDrawn: {
        uid: number | null;
    };
    videoSizeChanged: {
        uid: number;
        width: number;
        height: number;
        rotation: number;
    };
    userMuteAudio: {
        uid: number;
        muted: boolean;
    };
    userMuteVideo: {
        uid: number;
        muted: boolean;
    };
    userEnableVideo: {
        uid: number;
        enabled: boolean;
    };
    cameraReady: Record<string, never>;
    videoStopped: Record<string, never>;
    connectionLost: Record<string, never>;
    connectionInterrupted: Record<string, never>;
    warning: {
        code: number;
        message: string;
    };
    error: {
        code: number;
        message: string;
    };
    dataChannelError: {
        uid: number;
        streamId: number;
        code: number;
    };
    audioDeviceStateChanged: {
        deviceId: string;
        deviceType: number;
        deviceState: number;
    };
    videoDeviceStateChanged: {
        deviceId: string;
        deviceType: number;
        deviceState: number;
    };
    /** The engine's periodic report of who is speaking, and how loud. */
    audioVolumeIndication: {
        speakers: {
            uid: number;
            volume: number;
        }[];
        totalVolume: number;
    };
    audioMixingFinished: Record<string, never>;
    refreshRecordingServiceStatus: {
        status: number;
    };
    mediaEngineLoadSuccess: Record<string, never>;
    mediaEngineStartCallSuccess: Record<string, never>;
    /** The engine asks for a channel key; the plugin joins without one and gives none. */
    requestChannelKey: Record<string, never>;
    firstLocalAudioFrame: Record<string, never>;
    firstRemoteAudioFrame: {
        uid: number;
    };
    /** More events arrived than the module keeps waiting; `count` of them were not posted. */
    eventsDropped: {
        count: number;
    };
    /** An engine or host step failed (the description as the console gives it). */
    failed: WrenfeatherFailure;
    /** Fired after each audio or video device state change, once the lists are read again. */
    devicechange: WrenfeatherDeviceChange;
    /** The call's connection state changed (the client's own event). */
    statechange: {
        state: WrenfeatherCallState;
        previous: WrenfeatherCallState;
        call: WrenfeatherCall;
    };
}
/** The client's own events: not posted by the module. */
type ClientEventName = 'devicechange' | 'statechange';
/** A call event: `type` is the event's name, `detail` its arguments. */
export declare class WrenfeatherEvent<T = Record<string, unknown>> extends Event {
    readonly detail: T;
    constructor(type: string, detail: T);
}
/** The client's events by type. */
export type WrenfeatherEventMap = {
    [K in keyof WrenfeatherEventDetails]: WrenfeatherEvent<WrenfeatherEventDetails[K]>;
};
/** A call event as the module posts it. */
export type WrenfeatherEventMessage = {
    [K in Exclude<keyof WrenfeatherEventDetails, ClientEventName>]: {
        type: 'Event';
        event: K;
    } & WrenfeatherEventDetails[K];
}[Exclude<keyof WrenfeatherEventDetails, ClientEventName>];
/** The events="on" names the client knows; others are dispatched too, untyped. */
export declare const EVENT_NAMES: readonly (keyof WrenfeatherEventDetails)[];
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
export declare const DEFAULT_TIMEOUT = 5000;
/** The default time `ready` waits for the element, in milliseconds. */
export declare const DEFAULT_READY_TIMEOUT = 10000;
/**
 * Every error the client produces is a WrenfeatherError. `name` says what happened, in the web's
 * words: "TypeError" or "RangeError" for a bad argument (nothing was posted), "TimeoutError",
 * "AbortError", "InvalidStateError" (closed, removed or refused element: see
 * WrenfeatherClosedError), "DataError" (a response that does not fit: WrenfeatherProtocolError).
 */
export declare class WrenfeatherError extends Error {
    /**
     * The command concerned: the request's for most errors; for a protocol error, the command text
     * of the offending response, which may be none of the eleven. undefined when there is none.
     */
    readonly command: string | undefined;
    constructor(message: string, command?: string, name?: string, options?: {
        cause?: unknown;
    });
}
/** A response that fits no request in flight, cost older requests their answer, or is malformed. */
export declare class WrenfeatherProtocolError extends WrenfeatherError {
    /** The message data that revealed the fault. */
    readonly response: unknown;
    constructor(message: string, command?: string, response?: unknown);
}
/** Why the element takes no requests: the client was closed, the element left the document, or it was refused. */
export type WrenfeatherClosedReason = 'closed' | 'removed' | 'refused';
/**
 * The client was closed ("closed"), the element left the document ("removed"), or the plugin
 * (or the development server) refused the element ("refused": no channel, no engine; the text
 * says why when it is known).
 */
export declare class WrenfeatherClosedError extends WrenfeatherError {
    readonly reason: WrenfeatherClosedReason;
    constructor(message: string, command: string | undefined, reason: WrenfeatherClosedReason);
}
/** No response arrived within the request's timeout, or the element did not start in time. */
export declare class WrenfeatherTimeoutError extends WrenfeatherError {
    /** The timeout that ran out, in milliseconds. */
    readonly timeout: number;
    constructor(message: string, command: string | undefined, timeout: number);
}
/** The call failed to start: `operation` is the failed step, as the "failed" event told it. */
export declare class WrenfeatherCallError extends WrenfeatherError {
    readonly operation: string;
    readonly status: number;
    readonly description: string;
    constructor(prefix: string, failure: WrenfeatherFailure);
}
/** The request's AbortSignal was aborted; `cause` is the signal's reason. */
export declare class WrenfeatherAbortError extends WrenfeatherError {
    constructor(message: string, command: string | undefined, cause: unknown);
}
export interface WrenfeatherClient {
    addEventListener<K extends keyof WrenfeatherEventMap>(type: K, listener: (this: WrenfeatherClient, event: WrenfeatherEventMap[K]) => void, options?: boolean | AddEventListenerOptions): void;
    addEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | AddEventListenerOptions): void;
    removeEventListener<K extends keyof WrenfeatherEventMap>(type: K, listener: (this: WrenfeatherClient, event: WrenfeatherEventMap[K]) => void, options?: boolean | EventListenerOptions): void;
    removeEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | EventListenerOptions): void;
}
/**
 * Client for one plugin element, and the target of its call events. Every method returns a
 * Promise and never throws: bad arguments, a closed client or a refused element come back as
 * rejections, and nothing is posted then. Only one client may be open on an element at a time.
 */
export declare class WrenfeatherClient extends EventTarget {
    /** @throws WrenfeatherError (name TypeError or RangeError) on a bad element or options; InvalidStateError if the element already has an open client. */
    constructor(element: WrenfeatherElement, options?: WrenfeatherClientOptions);
    /** The wrapped element. */
    get element(): WrenfeatherElement;
    /**
     * Resolves once the element takes messages (its postMessage exists); rejects with a
     * WrenfeatherClosedError when it is refused ("refused", with the reason when known), removed
     * or closed first, or a WrenfeatherTimeoutError after `readyTimeout`. Requests wait for it.
     */
    get ready(): Promise<void>;
    /**
     * The call as the client knows it, from the call events (events="on") and the module's
     * GetCallState answer: a frozen snapshot, made again on every change.
     */
    get call(): WrenfeatherCall;
    /**
     * Resolves with `call` once it is filled from the module's GetCallState answer, asked as soon as
     * the element takes messages; a client made late knows then what happened before it. Rejects
     * with InvalidStateError when the element posts no call events, or as the request would.
     */
    get synced(): Promise<WrenfeatherCall>;
    /**
     * Resolves with { channel, uid } once the element is in its channel (at once if it is).
     * Rejects with a WrenfeatherCallError (name "OperationError", with `operation`, `status` and
     * `description`) when the call failed to start, and with InvalidStateError when the element
     * left the call, the client is closed or the element posts no call events.
     */
    joined(): Promise<{
        channel: string;
        uid: number;
    }>;
    /** True once the client is closed, by close()/dispose(), or because the element was removed or refused. */
    get closed(): boolean;
    /** Requests posted whose responses have not arrived yet (timed-out and aborted ones included). */
    get pendingCount(): number;
    /** Resolves to every device, flat: audio inputs, then audio outputs, then video inputs. */
    getAllDevices(options?: WrenfeatherRequestOptions): Promise<WrenfeatherDevice[]>;
    /** Resolves to { audioinput, audiooutput, videoinput }, each an array of device entries. */
    getAllDevicesByKind(options?: WrenfeatherRequestOptions): Promise<WrenfeatherDevicesByKind>;
    /** The current device's id; null when the engine could not tell. */
    getCurrentRecordingDevice(options?: WrenfeatherRequestOptions): Promise<string | null>;
    getCurrentPlaybackDevice(options?: WrenfeatherRequestOptions): Promise<string | null>;
    getCurrentVideoDevice(options?: WrenfeatherRequestOptions): Promise<string | null>;
    /** The volume from 0 to 1 (a multiple of 1/255); null when the engine could not tell. */
    getRecordingDeviceVolume(options?: WrenfeatherRequestOptions): Promise<number | null>;
    getPlaybackDeviceVolume(options?: WrenfeatherRequestOptions): Promise<number | null>;
    /** true when the engine accepted the device, false otherwise. deviceId: a non-empty string. */
    setCurrentRecordingDevice(deviceId: string, options?: WrenfeatherRequestOptions): Promise<boolean>;
    setCurrentPlaybackDevice(deviceId: string, options?: WrenfeatherRequestOptions): Promise<boolean>;
    setCurrentVideoDevice(deviceId: string, options?: WrenfeatherRequestOptions): Promise<boolean>;
    /** true when the engine accepted the volume. volume: a finite number from 0 to 1, stored in steps of 1/255. */
    setRecordingDeviceVolume(volume: number, options?: WrenfeatherRequestOptions): Promise<boolean>;
    setPlaybackDeviceVolume(volume: number, options?: WrenfeatherRequestOptions): Promise<boolean>;
    /**
     * Stops listening and rejects every pending request with a WrenfeatherClosedError (reason
     * "closed"); later calls reject at once. Safe to call more than once.
     */
    close(): void;
    /** Same as close(). */
    dispose(): void;
    /** Same as close(), for `using client = new WrenfeatherClient(...)`. */
    [Symbol.dispose](): void;
    private setDevice;
    private setVolume;
}
export {};
