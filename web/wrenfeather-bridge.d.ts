/**
 * What a stand-in tells about its element.
 * @typedef {object} WrenfeatherBridgeState
 * @property {'connecting' | 'live' | 'refused' | 'closed'} state
 * @property {number} instance the host's instance id; 0 until the instance exists
 * @property {number} framesDrawn pictures drawn on the canvas so far
 * @property {{ width: number, height: number } | null} lastPictureSize in device pixels
 * @property {HTMLCanvasElement} canvas the canvas laid over the element
 * @property {string | null} refusal why the host refused the element; null unless refused
 */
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
};
