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
export function scenario(element: Element, action: WrenfeatherScenarioAction): Promise<Record<string, unknown>>;
/**
 * The stand-in of a plugin element, or undefined.
 * @param {Element} element
 * @returns {WrenfeatherBridgeState | undefined}
 */
export function bridgeOf(element: Element): WrenfeatherBridgeState | undefined;
export const PLUGIN_TYPE: "application/x-wrenfeather";
/**
 * What a stand-in tells about its element.
 */
export type WrenfeatherBridgeState = {
    state: "connecting" | "live" | "refused" | "closed";
    /**
     * the host's instance id; 0 until the instance exists
     */
    instance: number;
    /**
     * pictures drawn on the canvas so far
     */
    framesDrawn: number;
    /**
     * in device pixels
     */
    lastPictureSize: {
        width: number;
        height: number;
    } | null;
    /**
     * the canvas laid over the element
     */
    canvas: HTMLCanvasElement;
    /**
     * why the host refused the element; null unless refused
     */
    refusal: string | null;
    /**
     * the instance's console lines so far
     * (the latest 1000), for a page whose listener came after the first ones
     */
    consoleLines: {
        level: string;
        text: string;
    }[];
    /**
     *     asks the host to change the simulated call (resolves with the result object)
     */
    scenario: (action: WrenfeatherScenarioAction) => Promise<Record<string, unknown>>;
};
/**
 * A change of the simulated call (host/serve/README.md, "Scenarios"): "do" names it.
 */
export type WrenfeatherScenarioAction = {
    do: "addUser" | "removeUser" | "userVideo" | "camera" | "fail" | "event" | "users" | "plugDevice" | "unplugDevice" | "stall";
    [key: string]: unknown;
};
