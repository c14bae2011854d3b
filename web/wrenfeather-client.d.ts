// Type declarations for wrenfeather-client.js (hand-written; keep in step with the module).

/** Device kinds, named as the web's MediaDevices names them. */
export type DeviceKind = 'audioinput' | 'audiooutput' | 'videoinput';

/** The three device kinds, in the order in which getAllDevices lists them. */
export const DEVICE_KINDS: readonly ['audioinput', 'audiooutput', 'videoinput'];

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

/** The eleven protocol commands. */
export type WrenfeatherCommand =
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

/**
 * What the client needs of the element. An HTMLEmbedElement fits: its postMessage appears only
 * once the plugin has loaded, so it is optional here and checked at each call.
 */
export interface WrenfeatherElement {
  postMessage?: (message: WrenfeatherRequest) => void;
  addEventListener(type: 'message', listener: (event: any) => void): void;
  removeEventListener?(type: 'message', listener: (event: any) => void): void;
  /** When false at a call, the element is taken to be gone and the client closes. */
  readonly isConnected?: boolean;
  /** With a MutationObserver available, this document is watched for the element's removal. */
  readonly ownerDocument?: object | null;
  getRootNode?(): unknown;
}

export interface WrenfeatherClientOptions {
  /** Default timeout of every request in milliseconds (at most 2^31 - 1); 0, the default, means none. */
  timeout?: number;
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
}

/** Base class of the errors the client makes itself; bad arguments give TypeError or RangeError. */
export class WrenfeatherError extends Error {
  constructor(message: string, command?: string);
  /**
   * The command concerned: the request's for most errors; for a protocol error, the command text
   * of the offending response, which may be none of the eleven. undefined when there is none.
   */
  readonly command: string | undefined;
}

/** A response that fits no request in flight, cost older requests their answer, or is malformed. */
export class WrenfeatherProtocolError extends WrenfeatherError {
  constructor(message: string, command?: string, response?: unknown);
  /** The message data that revealed the fault. */
  readonly response: unknown;
}

/** The client was closed ("closed") or the element left the document ("removed"). */
export class WrenfeatherClosedError extends WrenfeatherError {
  constructor(message: string, command: string | undefined, reason: 'closed' | 'removed');
  readonly reason: 'closed' | 'removed';
}

/** No response arrived within the request's timeout. */
export class WrenfeatherTimeoutError extends WrenfeatherError {
  constructor(message: string, command: string, timeout: number);
  /** The timeout that ran out, in milliseconds. */
  readonly timeout: number;
}

/**
 * Client for one plugin element. Every method returns a Promise and never throws: bad arguments,
 * a closed client or a missing postMessage come back as rejections, and nothing is posted then.
 * Only one client may be open on an element at a time.
 */
export class WrenfeatherClient {
  /** @throws TypeError or RangeError on a bad element or options; Error if the element already has an open client. */
  constructor(element: WrenfeatherElement, options?: WrenfeatherClientOptions);

  readonly element: WrenfeatherElement;
  /** True once close()/dispose() ran or the element was found removed. */
  readonly closed: boolean;
  /** Requests posted whose responses have not arrived yet, timed-out ones included. */
  readonly pendingCount: number;

  /** Every device, flat: audio inputs, then audio outputs, then video inputs, each in the engine's order. */
  getAllDevices(options?: WrenfeatherRequestOptions): Promise<WrenfeatherDevice[]>;
  /** The same listing, one array per kind. */
  getAllDevicesByKind(options?: WrenfeatherRequestOptions): Promise<WrenfeatherDevicesByKind>;

  /** The current device's id; "" when the engine could not tell. */
  getCurrentRecordingDevice(options?: WrenfeatherRequestOptions): Promise<string>;
  getCurrentPlaybackDevice(options?: WrenfeatherRequestOptions): Promise<string>;
  getCurrentVideoDevice(options?: WrenfeatherRequestOptions): Promise<string>;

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

  /** Stops listening and rejects pending requests with WrenfeatherClosedError; idempotent. */
  close(): void;
  /** Same as close(). */
  dispose(): void;
}
