// Runs before the game starts, inside the generated paddledunk.js.
//
// The player's data: SDL keeps it below /libsdl, which lives in the browser's IndexedDB. It is
// read in before main runs; the preference store asks for a copy back after each save.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('paddledunk-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('page: cannot read the saved data: ' + err);
    removeRunDependency('paddledunk-data');
  });
});

// One copy at a time; a save that lands during a copy is copied once that one is done.
(function () {
  var busy = false, again = false;
  Module.persistData = function () {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('page: cannot store the saved data: ' + err);
      if (again) {
        again = false;
        Module.persistData();
      }
    });
  };
})();

// Browsers start sound only from a user's gesture: every audio context the game opens is
// resumed on the first touch, click or key.
(function () {
  var Base = window.AudioContext || window.webkitAudioContext;
  if (!Base) return;
  var contexts = [];
  function Tracked(options) {
    var context = new Base(options);
    contexts.push(context);
    return context;
  }
  Tracked.prototype = Base.prototype;
  window.AudioContext = Tracked;
  if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  var kinds = ['pointerdown', 'touchstart', 'keydown'];
  function resume() {
    kinds.forEach(function (kind) {
      window.removeEventListener(kind, resume, true);
    });
    var waits = contexts.map(function (c) {
      return c.state === 'suspended' ? c.resume() : Promise.resolve();
    });
    Promise.all(waits).then(function () {
      console.log('page: sound on (' + contexts.length + ' audio context' +
                  (contexts.length === 1 ? '' : 's') + ')');
    });
  }
  kinds.forEach(function (kind) {
    window.addEventListener(kind, resume, true);
  });
})();
