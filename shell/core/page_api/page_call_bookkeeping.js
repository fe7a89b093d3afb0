// The page side of the page-call transport for a back end without a web-process extension
// (WebView2): run first in every document, it defines window.__OSTRELIA_IPC__ over the engine's
// web-message channel of that document and pairs each reply with its call by a number. It keeps
// the channel's functions as they were before any of the page's scripts ran.
// Message to native: {"id": n, "text": "<the page's message>", "doc": "<this document>",
// "key": "<the window's key>"}, the id first; and once, before any call, {"id": 0, "hello": true,
// "doc": ..., "key": ...}: the document that from now on receives the frame's replies; a frame
// of another origin, once the player acts in it, {"id": 0, "acted": true, ...}.
// Message to the page: {"id": n, "doc": "<the calling document>", "reply": "<reply text>"}.
// The window's key (put in by the back end in place of the placeholder below) is
// sent only by documents of an origin: a document whose origin is opaque (sandboxed) speaks for no
// address, and its own scripts, which cannot read this one's, cannot send the key either.
(() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview || Object.prototype.hasOwnProperty.call(window, '__OSTRELIA_IPC__')) return;
  const post = webview.postMessage.bind(webview);
  const listen = webview.addEventListener.bind(webview);
  const random = () => crypto.getRandomValues(new Uint32Array(1))[0];
  const key = self.origin === 'null' ? '' : '__OSTRELIA_CHANNEL_KEY__';
  const doc = random().toString(36) + '.' + random().toString(36) + '.' + random().toString(36);
  // A frame below a frame has no channel of its own: its calls are refused at once.
  let nested = false;
  try {
    nested = window.parent !== window.top;
  } catch (error) {
    nested = true;
  }
  const pending = new Map();
  // Numbers start anywhere, so that a reply meant for a document this one replaced never matches.
  let next = random() * 1024 + 1;
  // Objects without a prototype: nothing a page adds to Object.prototype sees what is sent.
  const message = (fields) => Object.assign(Object.create(null), fields);
  // Replies are this script's alone: the page's own listeners, added after this one, never see
  // them, whichever document they were meant for.
  listen('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data.reply !== 'string') return;
    event.stopImmediatePropagation();
    if (data.doc !== doc) return;
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    call.resolve(data.reply);
  });
  const ipc = (text) => new Promise((resolve, reject) => {
    if (nested) {
      reject('this frame cannot reach the client: it is inside another frame');
      return;
    }
    const id = next++;
    pending.set(id, { resolve, reject });
    try {
      post(message({ id, text: String(text), doc, key }));
    } catch (error) {
      pending.delete(id);
      reject(new Error('the page has lost its connection to the client'));
    }
  });
  if (!nested) {
    try {
      post(message({ id: 0, hello: true, doc, key }));
    } catch (error) {
      // No channel: each call says so.
    }
    // A frame of another origin than the page's says once that the player clicked or typed in
    // it, before its own listeners hear of it ({"id": 0, "acted": true, ...}): from then on it may
    // have asked for any navigation of the page that names no requester.
    let foreign = false;
    try {
      void window.top.document;
    } catch (error) {
      foreign = true;
    }
    if (foreign) {
      let told = false;
      const acted = (event) => {
        if (told || !event.isTrusted) return;
        told = true;
        try {
          post(message({ id: 0, acted: true, doc, key }));
        } catch (error) {
          // No channel: nothing to tell.
        }
      };
      ['pointerdown', 'mousedown', 'click', 'keydown', 'touchstart'].forEach((name) => {
        window.addEventListener(name, acted, true);
      });
    }
  }
  Object.defineProperty(window, '__OSTRELIA_IPC__', { value: ipc });
})();
