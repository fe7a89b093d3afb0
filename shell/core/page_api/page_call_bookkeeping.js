// The page side of the page-call transport for a back end without a web-process extension
// (WebView2): run first in every document, it defines window.__OSTRELIA_IPC__ over the engine's
// web-message channel of that document and pairs each reply with its call by a number. It keeps
// the channel's functions as they were before any of the page's scripts ran.
// Message to native: {"id": n, "text": "<the page's message>"}, the id first.
// Message to the page: {"id": n, "reply": "<reply text>"}.
(() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview || Object.prototype.hasOwnProperty.call(window, '__OSTRELIA_IPC__')) return;
  const post = webview.postMessage.bind(webview);
  const listen = webview.addEventListener.bind(webview);
  const pending = new Map();
  // Numbers start anywhere, so that a reply meant for a document this one replaced never matches.
  let next = crypto.getRandomValues(new Uint32Array(1))[0] * 1024 + 1;
  listen('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data.reply !== 'string') return;
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    call.resolve(data.reply);
  });
  const ipc = (text) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    try {
      post({ id, text: String(text) });
    } catch (error) {
      pending.delete(id);
      reject(new Error('the page has lost its connection to the client'));
    }
  });
  Object.defineProperty(window, '__OSTRELIA_IPC__', { value: ipc });
})();
