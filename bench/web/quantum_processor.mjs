// The workload inside a real AudioWorklet: loaded after web/mixer_worklet.js into the same
// worklet scope, it times the mixer on the audio rendering thread when the page asks.
import { measure } from "./workload.mjs";

class QuantumBench extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, rounds, quanta } = options.processorOptions;
    // The worklet scope may have no performance clock; Date is coarse, so rounds are long.
    const now = typeof performance !== "undefined" ? () => performance.now() : () => Date.now();
    this.port.onmessage = () => {
      const mixer = new globalThis.PageMixer(module, sampleRate);
      const clock = typeof performance !== "undefined" ? "performance.now" : "Date.now";
      this.port.postMessage({ ...measure(mixer, now, { rounds, quanta }), clock });
    };
  }
  process() {
    return true;
  }
}
registerProcessor("lk-quantum-bench", QuantumBench);
