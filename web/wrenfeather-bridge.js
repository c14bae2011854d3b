// Stands in for the plugin on pages served by `wrenfeather-host serve`.
//
// Browsers no longer run plugins, so this script plays the plugin's part: for each
// <embed type="application/x-wrenfeather"> in the document it opens one WebSocket to the host,
// which creates a module instance with the element's attributes, and keeps the element's
// page-facing shape:
//   element.postMessage(value)  delivers the value to the instance's HandleMessage; it exists
//                               once the instance does, as on a plugin element once loaded
//   "message" events            carry what the module posts, as event.data
//   size and devicePixelRatio   changes reach the instance as view changes
//   removing the element        destroys the instance (moving it restarts it, as in a browser)
//   console lines               of the module appear in this console at their level
// The module's picture is drawn on a canvas laid over the element (the element itself is hidden
// but keeps its place in the layout).
//
// Extras for development (no plugin has them): a "load" event once the instance exists and an
// "error" event (an ErrorEvent whose message says why) when the host refused it; a "wrenfeather-console" CustomEvent with
// { level, text } for every console line; bridgeOf(element) for tools and tests; and
// scenario(element, action), which asks the host to change the simulated call (add or remove
// users, stop or change their video, the camera, failing engine steps, engine events).
//
// Import it once as a module script; it starts on import:
//   <script type="module" src="/_wrenfeather/wrenfeather-bridge.js"></script>

import { decodeValue, encodeValue } from './wrenfeather-values.js';

export const PLUGIN_TYPE = 'application/x-wrenfeather';
const PICTURE_MAGIC = 0x31504657; // "WFP1"
const PICTURE_HEADER = 16;

const CONSOLE_METHOD = { log: 'log', info: 'info', warn: 'warn', error: 'error' };
const MAX_CONSOLE_LINES = 1000;

function bridgeUrl() {
  const url = new URL('bridge', import.meta.url);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  return url.href;
}

function px(style, name) {
  return parseFloat(style.getPropertyValue(name)) || 0;
}

/** One element's stand-in: its canvas, its connection and its instance's state. */
class ElementBridge {
  constructor(element) {
    this.element = element;
    this.state = 'connecting'; // connecting -> live | refused -> closed
    this.instance = 0;
    this.refusal = null;
    this.consoleLines = []; // the instance's console lines so far (the latest MAX_CONSOLE_LINES)
    this.scenarioId = 0;
    this.scenarios = new Map(); // id -> { resolve, reject }, answered by the host
    this.live = new Promise((resolve, reject) => { this.settleLive = { resolve, reject }; });
    this.live.catch(() => {});
    this.framesDrawn = 0;
    this.lastPictureSize = null;
    this.view = null;
    this.queue = []; // encoded messages posted before the socket opened
    // The attributes as the page wrote them, before this stand-in hides the element.
    this.attributes = Array.from(element.attributes, (a) => [a.name, a.value]);
    this.savedVisibility = element.style.visibility;

    this.canvas = document.createElement('canvas');
    this.canvas.className = 'wrenfeather-canvas';
    Object.assign(this.canvas.style, { position: 'absolute', pointerEvents: 'none', left: '0px', top: '0px', margin: '0', border: '0', padding: '0' });
    element.style.visibility = 'hidden';
    element.after(this.canvas);
    this.context = this.canvas.getContext('2d');


    this.socket = new WebSocket(bridgeUrl());
    this.socket.binaryType = 'arraybuffer';
    this.socket.onopen = () => this.opened();
    this.socket.onmessage = (event) => this.received(event.data);
    this.socket.onclose = (event) => this.closed(event);

    this.resizeObserver = new ResizeObserver(() => this.viewChanged());
    this.resizeObserver.observe(element);
    this.viewChanged();
    this.follow();
  }

  // The element's content box in CSS pixels, and where the canvas must go to cover it.
  measure() {
    const style = getComputedStyle(this.element);
    const box = this.element.getBoundingClientRect();
    const left = box.left + px(style, 'border-left-width') + px(style, 'padding-left');
    const top = box.top + px(style, 'border-top-width') + px(style, 'padding-top');
    const width = Math.max(0, Math.round(box.width - px(style, 'border-left-width') - px(style, 'border-right-width') - px(style, 'padding-left') - px(style, 'padding-right')));
    const height = Math.max(0, Math.round(box.height - px(style, 'border-top-width') - px(style, 'border-bottom-width') - px(style, 'padding-top') - px(style, 'padding-bottom')));
    return { left, top, width, height, hidden: style.display === 'none' };
  }

  // Keeps the canvas over the element as the page's layout moves it, and notices a new device
  // pixel ratio (zoom, another screen, emulation: not all of them fire an event).
  follow() {
    if (this.state === 'closed') return;
    if (this.view && this.view.scale !== (window.devicePixelRatio || 1)) this.viewChanged();
    const m = this.measure();
    const canvasBox = this.canvas.getBoundingClientRect();
    // Whole pixels, as a browser places a plugin: a canvas between pixels is drawn blurred.
    const dx = Math.round(m.left) - canvasBox.left;
    const dy = Math.round(m.top) - canvasBox.top;
    if (Math.abs(dx) > 0.25 || Math.abs(dy) > 0.25) {
      this.canvas.style.left = `${(parseFloat(this.canvas.style.left) || 0) + dx}px`;
      this.canvas.style.top = `${(parseFloat(this.canvas.style.top) || 0) + dy}px`;
    }
    this.canvas.style.display = m.hidden ? 'none' : '';
    this.frame = requestAnimationFrame(() => this.follow());
  }

  viewChanged() {
    if (this.state === 'closed') return;
    const m = this.measure();
    const view = { width: m.width, height: m.height, scale: window.devicePixelRatio || 1 };
    this.canvas.style.width = `${view.width}px`;
    this.canvas.style.height = `${view.height}px`;
    const old = this.view;
    this.view = view;
    if (old && old.width === view.width && old.height === view.height && old.scale === view.scale) return;
    if (this.socket.readyState === WebSocket.OPEN) this.send({ op: 'view', ...view });
  }

  post(value) {
    const encoded = encodeValue(value); // throws for what cannot be sent, before anything leaves
    if (this.state === 'closed' || this.state === 'refused') return;
    if (this.socket.readyState === WebSocket.OPEN) this.send({ op: 'message', value: encoded });
    else this.queue.push(encoded);
  }

  send(message) {
    this.socket.send(JSON.stringify(message));
  }

  opened() {
    const view = this.view || { width: 0, height: 0, scale: window.devicePixelRatio || 1 };
    this.send({ op: 'create', attributes: this.attributes, ...view });
    for (const value of this.queue) this.send({ op: 'message', value });
    this.queue = [];
  }

  received(data) {
    if (data instanceof ArrayBuffer) {
      this.draw(data);
      return;
    }
    let message;
    try {
      message = JSON.parse(data);
    } catch (error) {
      console.error(`wrenfeather bridge: the host sent something that is not JSON: ${error.message}`);
      return;
    }
    switch (message.op) {
      case 'created':
        this.state = 'live';
        this.instance = message.instance;
        this.settleLive.resolve();
        // As a plugin element gets it once the plugin has loaded: a page (or the client's
        // `ready`) that waits for postMessage waits for the instance.
        this.element.postMessage = (value) => this.post(value);
        this.element.dispatchEvent(new Event('load'));
        break;
      case 'refused':
        this.state = 'refused';
        this.refusal = String(message.reason);
        // The host's reason says who refused and why, once.
        this.settleLive.reject(new Error(this.refusal));
        console.error(`wrenfeather bridge: ${this.refusal}`);
        this.element.dispatchEvent(new ErrorEvent('error', { message: this.refusal }));
        break;
      case 'message': {
        let value;
        try {
          value = decodeValue(message.value);
        } catch (error) {
          console.error(`wrenfeather bridge: ${error.message}`);
          return;
        }
        this.element.dispatchEvent(new MessageEvent('message', { data: value }));
        break;
      }
      case 'console': {
        const method = CONSOLE_METHOD[message.level] || 'log';
        console[method](message.text);
        this.consoleLines.push({ level: method, text: message.text });
        if (this.consoleLines.length > MAX_CONSOLE_LINES) this.consoleLines.shift();
        this.element.dispatchEvent(new CustomEvent('wrenfeather-console', { detail: { level: method, text: message.text } }));
        break;
      }
      case 'scenario': {
        const pending = this.scenarios.get(message.id);
        if (!pending) break;
        this.scenarios.delete(message.id);
        if (message.ok) pending.resolve(message.result);
        else pending.reject(new Error(`scenario: ${message.error}`));
        break;
      }
      case 'error':
        console.error(`wrenfeather bridge: the host ended this element: ${message.text}`);
        break;
      default:
        console.error(`wrenfeather bridge: unknown message from the host: ${String(message.op)}`);
    }
  }

  /**
   * Asks the host to change the simulated call (host/serve/README.md, "Scenarios"); waits for
   * the instance. Resolves with the host's result object; rejects with its reason.
   */
  scenario(action) {
    if (this.state === 'closed') return Promise.reject(new Error('scenario: the element has ended'));
    return this.live.then(() => new Promise((resolve, reject) => {
      if (this.state !== 'live' || this.socket.readyState !== WebSocket.OPEN) {
        reject(new Error('scenario: the element has ended'));
        return;
      }
      const id = ++this.scenarioId;
      this.scenarios.set(id, { resolve, reject });
      this.send({ op: 'scenario', id, action });
    }));
  }

  endScenarios() {
    this.settleLive.reject(new Error('the element has ended'));
    for (const pending of this.scenarios.values()) pending.reject(new Error('scenario: the element has ended'));
    this.scenarios.clear();
  }

  draw(buffer) {
    const header = new DataView(buffer, 0, Math.min(buffer.byteLength, PICTURE_HEADER));
    if (buffer.byteLength < PICTURE_HEADER || header.getUint32(0, true) !== PICTURE_MAGIC) {
      console.error('wrenfeather bridge: the host sent a picture without its header');
      return;
    }
    const width = header.getUint32(4, true);
    const height = header.getUint32(8, true);
    const sequence = header.getUint32(12, true);
    if (width > 0 && height > 0 && buffer.byteLength === PICTURE_HEADER + width * height * 4) {
      // The canvas holds the picture at its own resolution (device pixels); CSS keeps it at the
      // element's size.
      if (this.canvas.width !== width) this.canvas.width = width;
      if (this.canvas.height !== height) this.canvas.height = height;
      this.context.putImageData(new ImageData(new Uint8ClampedArray(buffer, PICTURE_HEADER, width * height * 4), width, height), 0, 0);
      this.framesDrawn += 1;
      this.lastPictureSize = { width, height };
    }
    if (this.socket.readyState === WebSocket.OPEN) this.send({ op: 'ack', sequence });
  }

  closed(event) {
    const wasLive = this.state === 'live';
    const ended = this.state === 'closed';
    this.state = 'closed';
    this.endScenarios();
    if (!ended && wasLive) console.warn(`wrenfeather bridge: the connection to the host closed (${event.code} ${event.reason})`);
    if (!ended && this.instance === 0 && event.code !== 1000) {
      console.error('wrenfeather bridge: could not reach the host; is `wrenfeather-host serve` running?');
      this.element.dispatchEvent(new ErrorEvent('error', { message: 'could not reach wrenfeather-host serve' }));
    }
  }

  // The element left the document (or is being restarted).
  teardown() {
    this.state = 'closed';
    this.endScenarios();
    cancelAnimationFrame(this.frame);
    this.resizeObserver.disconnect();
    if (this.socket.readyState === WebSocket.CONNECTING || this.socket.readyState === WebSocket.OPEN) {
      this.socket.close(1000, 'element removed');
    }
    this.canvas.remove();
    this.element.style.visibility = this.savedVisibility;
    delete this.element.postMessage;
  }
}

const bridges = new Map(); // element -> ElementBridge

function isPluginElement(node) {
  return node instanceof HTMLEmbedElement && (node.getAttribute('type') || '').toLowerCase() === PLUGIN_TYPE;
}

function scan(records) {
  // A removed element ends its instance. An element that was removed and put back (moved)
  // restarts with a new one, as a browser restarts a plugin.
  const removed = new Set();
  for (const record of records || []) {
    for (const node of record.removedNodes) {
      for (const element of bridges.keys()) {
        if (node === element || (node.contains && node.contains(element))) removed.add(element);
      }
    }
    if (record.type === 'attributes' && bridges.has(record.target) && !isPluginElement(record.target)) removed.add(record.target);
  }
  for (const [element, bridge] of bridges) {
    if (removed.has(element) || !element.isConnected) {
      bridge.teardown();
      bridges.delete(element);
    }
  }
  for (const element of document.querySelectorAll('embed')) {
    if (isPluginElement(element) && !bridges.has(element)) bridges.set(element, new ElementBridge(element));
  }
}

/**
 * What a stand-in tells about its element.
 * @typedef {object} WrenfeatherBridgeState
 * @property {'connecting' | 'live' | 'refused' | 'closed'} state
 * @property {number} instance the host's instance id; 0 until the instance exists
 * @property {number} framesDrawn pictures drawn on the canvas so far
 * @property {{ width: number, height: number } | null} lastPictureSize in device pixels
 * @property {HTMLCanvasElement} canvas the canvas laid over the element
 * @property {string | null} refusal why the host refused the element; null unless refused
 * @property {{ level: string, text: string }[]} consoleLines the instance's console lines so far
 *     (the latest 1000), for a page whose listener came after the first ones
 * @property {(action: WrenfeatherScenarioAction) => Promise<Record<string, unknown>>} scenario
 *     asks the host to change the simulated call (resolves with the result object)
 */

/**
 * A change of the simulated call (host/serve/README.md, "Scenarios"): "do" names it.
 * @typedef {{ do: 'addUser' | 'removeUser' | 'userVideo' | 'camera' | 'fail' | 'event' | 'users' | 'plugDevice' | 'unplugDevice' | 'stall', [key: string]: unknown }} WrenfeatherScenarioAction
 */

/**
 * Asks the host to change the simulated call of a plugin element's channel.
 * @param {Element} element
 * @param {WrenfeatherScenarioAction} action
 * @returns {Promise<Record<string, unknown>>}
 */
export function scenario(element, action) {
  const bridge = bridges.get(element);
  if (!bridge) return Promise.reject(new Error('scenario: not a plugin element of this page'));
  return bridge.scenario(action);
}

/**
 * The stand-in of a plugin element, or undefined.
 * @param {Element} element
 * @returns {WrenfeatherBridgeState | undefined}
 */
export function bridgeOf(element) {
  return bridges.get(element);
}

const observer = new MutationObserver((records) => scan(records));
observer.observe(document.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ['type'] });
scan();
