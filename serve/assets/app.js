"use strict";
// The clerk's page: the Run screen, the live progress, the message boxes, the preview with its
// print question and the list of runs. The page signs in with the one-time key of the address
// tavir serve printed (or one typed in) and keeps the session's secret in this origin's storage,
// never in a cookie: the browser would send a cookie to every server of this host, whatever its
// port. Every request carries the secret in a header; images, downloads and the event stream
// too, through fetch.

const $ = (id) => document.getElementById(id);
const sessionKey = "tavir-sesion";
const sessionHeader = "X-Tavir-Sesion";
let session = localStorage.getItem(sessionKey) || "";
let catalog = null;
let watched = null;   // the run on screen: its id
let events = null;    // its event stream
let view = null;      // its last state
let page = 1;
let answeredMessage = 0;
let me = null;        // the session's person and the rights the page may offer (the server checks)
let startedHere = 0;   // the run this page started to "Disco", until its file is downloaded

const phaseNames = {
  corriendo: "En curso",
  mensaje: "Esperando la respuesta a un mensaje",
  vista_previa: "Vista previa: esperando la respuesta a la pregunta de impresión",
  terminada: "Terminada",
};
const outcomeNames = {
  0: "Completada", 1: "No pudo iniciar", 2: "Cancelada", 3: "Detenida",
  4: "Completada; el reporte no llegó a su destino",
};

// Shows one screen; `focus` moves the keyboard to its heading, so that Tab goes on from there.
function show(screen, focus) {
  for (const s of document.querySelectorAll(".screen")) s.hidden = s.id !== screen;
  for (const b of document.querySelectorAll("nav button")) {
    if (b.dataset.screen === screen) b.setAttribute("aria-current", "page");
    else b.removeAttribute("aria-current");
  }
  if (screen === "corridas") loadJournal();
  if (screen === "personas") loadPeople();
  if (screen === "ajustes") loadSettings();
  if (screen === "auditoria") loadAudit();
  if (focus) $(screen).querySelector("h2").focus();
}

// A request of the session; a session that is no longer valid brings the sign-in back.
async function api(path, options) {
  const o = Object.assign({ credentials: "omit", cache: "no-store" }, options || {});
  o.headers = Object.assign({ [sessionHeader]: session }, o.headers || {});
  const r = await fetch(path, o);
  if (r.status === 401) {
    signedOut("La sesión terminó o venció: vuelva a ingresar.");
    throw new Error("Sesión vencida");
  }
  return r;
}

async function answerOf(r) {
  let data = {};
  try { data = await r.json(); } catch (e) { data = { error: "Respuesta no válida del servidor" }; }
  if (!r.ok) throw new Error(data.error || ("Error " + r.status));
  return data;
}

async function post(path, fields) {
  const body = new URLSearchParams(fields || {});
  return answerOf(await api(path, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body,
  }));
}

async function getJson(path) {
  return answerOf(await api(path));
}

// A file of the session as a blob: URL of this page (an <img> or a link cannot send the header).
async function blobUrl(path) {
  const r = await api(path);
  if (!r.ok) {
    let text = "Error " + r.status;
    try { text = (await r.json()).error || text; } catch (e) { /* the status says it */ }
    throw new Error(text);
  }
  return URL.createObjectURL(await r.blob());
}

async function download(path, name) {
  const url = await blobUrl(path);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The event stream of a run, read through fetch: calls `each` with every event's data until the
// stream ends or `signal` aborts it.
async function readEvents(path, signal, each) {
  const r = await api(path, { signal });
  if (!r.ok || !r.body) throw new Error("Error " + r.status);
  const reader = r.body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    text += decoder.decode(value, { stream: true });
    let end;
    while ((end = text.indexOf("\n\n")) >= 0) {
      const block = text.slice(0, end);
      text = text.slice(end + 2);
      const data = block.split("\n").filter((l) => l.startsWith("data: ")).map((l) => l.slice(6)).join("\n");
      if (data) each(JSON.parse(data));
    }
  }
}

function signedIn(secret) {
  session = secret;
  localStorage.setItem(sessionKey, secret);
  document.body.classList.remove("sin-sesion");
}

function signedOut(message) {
  session = "";
  me = null;
  localStorage.removeItem(sessionKey);
  if (events) events.abort();
  events = null;
  document.body.classList.add("sin-sesion");
  $("i-mensaje").textContent = message || "";
  show("ingreso", true);
}

async function signIn(key) {
  const r = await fetch("/api/ingreso", {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ clave: key }),
    credentials: "omit",
    cache: "no-store",
  });
  const data = await answerOf(r);
  signedIn(data.sesion);
}

async function signInAccount(e) {
  e.preventDefault();
  try {
    const r = await fetch("/api/ingreso", {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams({ cuenta: $("i-cuenta").value.trim(), contrasena: $("i-contrasena").value }),
      credentials: "omit",
      cache: "no-store",
    });
    $("i-contrasena").value = "";
    const data = await answerOf(r);
    signedIn(data.sesion);
    await sessionOpened();
  } catch (err) {
    $("i-mensaje").textContent = err.message;
  }
}

// The rights the session's person has: the page offers only those (the server checks each request).
function applyRights() {
  const d = (me && me.derechos) || {};
  $("nav-personas").hidden = !d.personas;
  $("nav-ajustes").hidden = !d.ajustes;
  $("nav-auditoria").hidden = !d.auditoria;
  $("nav-corrida").hidden = !d.prueba;
  $("nav-progreso").hidden = !d.prueba;
  $("mi-contrasena").hidden = !me || me.rol === "todo" || me.ingreso === "pam";
  $("quien").textContent = me ? (me.rol === "todo" ? "Clave de ingreso" : me.persona + " (" + me.rol + ")") : "";
}

async function changeOwnPassword(e) {
  e.preventDefault();
  try {
    const done = await post("/api/contrasena", { actual: $("co-actual").value, nueva: $("co-nueva").value });
    $("co-actual").value = "";
    $("co-nueva").value = "";
    $("contrasena").close();
    signedOut(done.texto);
  } catch (err) {
    $("co-error").textContent = err.message;
  }
}

async function signInForm(e) {
  e.preventDefault();
  try {
    await signIn($("i-clave").value.trim());
    $("i-clave").value = "";
    await sessionOpened();
  } catch (err) {
    $("i-mensaje").textContent = err.message;
  }
}

async function signOut() {
  try { await post("/api/salida"); } catch (e) { /* signed out either way */ }
  signedOut("Sesión cerrada.");
}

function clock(seconds) {
  if (seconds === undefined || seconds < 0) return "calculando…";
  const s = Math.round(seconds);
  const m = Math.floor(s / 60);
  return (m > 0 ? m + " min " : "") + (s % 60) + " s";
}

function periodText(v) {
  return v.tipo + " / " + v.clase + " — " + v.ano + "/" + v.mes + "/" + v.prd;
}

// A run of this server as the page names it: by its number in the run journal, which it has once
// its record is open (a dry run's once it has ended).
function runName(v) {
  if (v.reimpresion_de) return "Reimpresión de la corrida " + v.reimpresion_de;
  if (v.diario) return "Corrida " + v.diario + (v.prueba ? " (prueba)" : "");
  return v.prueba ? "Corrida de prueba" : "Corrida sin número aún";
}

// The name a run's downloads start with, as the server names them.
function downloadBase(v) {
  if (v.reimpresion_de) return "reimpresion-corrida-" + v.reimpresion_de;
  if (v.diario) return "corrida-" + v.diario;
  return (v.prueba ? "prueba-" : "corrida-") + [v.tipo, v.clase, v.ano, v.mes, v.prd].join("-");
}

function fillOptions(select, items) {
  select.replaceChildren();
  for (const [value, text] of items) {
    const o = document.createElement("option");
    o.value = value;
    o.textContent = text;
    select.append(o);
  }
}

function payroll() {
  return catalog.nominas[Number($("nomina").value)] || null;
}

function showPayroll() {
  const p = payroll();
  if (!p) return;
  let mode = "Sin conceptos definidos";
  if (p.cpt_ret && p.agrup_cpt) mode = "Concepto " + p.cpt_ret + " con la agrupación de conceptos " + p.agrup_cpt;
  else if (p.cpt_ret) mode = "Un concepto: " + p.cpt_ret;
  else if (p.agrup_cpt) mode = "Agrupación de conceptos " + p.agrup_cpt;
  $("modo").textContent = mode;
  $("agrupacion").textContent = p.agrupacion ? "Por agrupación " + p.agrupacion : "Por empleado";
  fillOptions($("periodo"), p.periodos.map((c, i) => [String(i), c.ano + " / " + c.mes + " / " + c.prd]));
  // The period after the payroll's last completed run is the one usually run next.
  $("periodo").value = String(Math.min(p.siguiente || 0, Math.max(0, p.periodos.length - 1)));
  $("ventana").textContent = p.ventana || "-";
  const u = p.ultima;
  $("ultima-corrida").textContent = u
    ? "Corrida " + u.id + " del " + u.inicio + ", período " + u.tipo + " / " + u.clase + " — " +
      u.ano + "/" + u.mes + "/" + u.prd + ": " + fmtCount(u.novedades) + " novedades"
    : "Ninguna";
  showDates();
}

function showDates() {
  const p = payroll();
  const c = p && p.periodos[Number($("periodo").value)];
  $("fechas").textContent = c ? c.inicio + " a " + c.fin : "-";
}

async function loadCatalog() {
  catalog = await getJson("/api/catalogo");
  setNumberStyle(catalog.estilo);
  fillOptions($("nomina"), catalog.nominas.map((p, i) =>
    [String(i), p.tipo + " / " + p.clase + (p.descripcion ? " — " + p.descripcion : "")]));
  const printers = [["", "Predeterminada" + (catalog.impresora_predeterminada ? " (" + catalog.impresora_predeterminada + ")" : "")]];
  for (const name of catalog.impresoras) printers.push([name, name]);
  fillOptions($("impresora"), printers);
  fillOptions($("letra"), catalog.letras.map((f) => [f, f || "La del reporte"]));
  // The print server's paper comes first, and is the one chosen.
  fillOptions($("papel"), catalog.papeles.map((p) => [p.nombre, p.etiqueta]));
  $("papel").selectedIndex = 0;
  showPayroll();
  showDevice();
}

function showDevice() {
  $("caja-impresora").hidden = $("destino").value !== "impresora";
}

async function startRun(event) {
  event.preventDefault();
  $("error-corrida").textContent = "";
  const p = payroll();
  const c = p && p.periodos[Number($("periodo").value)];
  if (!p || !c) {
    $("error-corrida").textContent = "Elija una nómina y un período.";
    return;
  }
  const fields = {
    tipo: p.tipo, clase: p.clase, ano: c.ano, mes: c.mes, prd: c.prd,
    destino: $("destino").value, copias: $("copias").value,
  };
  if (fields.destino === "impresora") fields.impresora = $("impresora").value;
  if ($("horizontal").checked) fields.horizontal = "si";
  if ($("prueba").checked) fields.prueba = "si";
  if ($("anteriores").value) fields.anteriores = $("anteriores").value;
  if ($("letra").value) { fields.letra = $("letra").value; fields.tamano = $("tamano").value; }
  if ($("papel").value) fields.papel = $("papel").value;
  $("iniciar").disabled = true;
  try {
    const started = await post("/api/corridas", fields);
    // A report to "Disco" comes to this browser as a download once it is written.
    startedHere = fields.destino === "disco" ? started.id : 0;
    watch(started.id);
    show("progreso", true);
  } catch (e) {
    $("error-corrida").textContent = e.message;
  } finally {
    $("iniciar").disabled = false;
  }
}

function watch(id) {
  if (events) events.abort();
  watched = id;
  view = null;
  page = 1;
  answeredMessage = 0;
  showImage(null);
  follow(id);
}

// Follows the run's events; a stream that drops before the run's end is opened again.
async function follow(id) {
  if (events) events.abort();
  const control = new AbortController();
  events = control;
  while (watched === id && !control.signal.aborted && session) {
    try {
      await readEvents("/api/corridas/" + id + "/eventos", control.signal, update);
    } catch (e) {
      if (control.signal.aborted || !session) return;
    }
    if (view && view.id === id && view.fase === "terminada") return;
    await new Promise((resolve) => setTimeout(resolve, 2000));
  }
}

let imageUrl = null;
function showImage(url) {
  if (imageUrl) URL.revokeObjectURL(imageUrl);
  imageUrl = url;
  if (url) $("v-imagen").src = url;
  else $("v-imagen").removeAttribute("src");
}

function update(v) {
  const first = view === null;
  const previewBefore = view && view.paginas > 0;
  view = v;
  $("p-periodo").textContent = runName(v) + ": " + periodText(v);
  $("p-titulo").textContent = v.titulo;
  $("barra-llena").style.width = v.porcentaje + "%";
  $("p-porcentaje").textContent = v.porcentaje + " %";
  $("barra").setAttribute("aria-valuenow", String(v.porcentaje));
  $("barra").setAttribute("aria-valuetext", v.porcentaje + " %" + (v.total > 0 ? ", " + fmtCount(v.hechos) + " de " + fmtCount(v.total) + " empleados" : ""));
  $("p-hechos").textContent = v.total > 0 ? fmtCount(v.hechos) + " de " + fmtCount(v.total) : "-";
  $("p-empleado").textContent = v.empleado || "-";
  $("p-transcurrido").textContent = clock(v.transcurrido);
  $("p-restante").textContent = v.fase !== "terminada" ? clock(v.restante) : (v.estado === 0 ? "0 s" : "-");
  $("p-estado").textContent = v.fase === "terminada" ? (outcomeNames[v.estado] || ("Estado " + v.estado)) : phaseNames[v.fase];
  $("p-cierre").textContent = v.cierre || "";
  $("p-salida").textContent = v.salida || "";
  $("cancelar").disabled = !v.puede_cancelar;
  $("ir-vista").hidden = !(v.paginas > 0);
  showDiskFile(v);
  const list = $("p-mensajes");
  list.replaceChildren();
  for (const m of v.mensajes) {
    const li = document.createElement("li");
    li.textContent = (m.titulo ? m.titulo + ": " : "") + m.texto;
    list.append(li);
  }
  showMessage(v);
  showPreview(v, first || !previewBefore);
}

// "Disco": the report written is this browser's download.
function showDiskFile(v) {
  const written = v.destino === "disco" && v.hay_reporte && v.impreso;
  $("p-descargar").hidden = !written;
  if (written && v.fase === "terminada" && startedHere === v.id) {
    startedHere = 0;
    downloadOf("reporte.pdf");
  }
}

function showMessage(v) {
  const d = $("dialogo");
  if (v.pendiente && v.pendiente.numero > answeredMessage) {
    $("d-titulo").textContent = v.pendiente.titulo || "TAVIR";
    $("d-texto").textContent = v.pendiente.texto;
    d.dataset.numero = String(v.pendiente.numero);
    if (!d.open) { d.returnValue = ""; d.showModal(); }
    $("d-aceptar").focus();
  } else if (!v.pendiente && d.open) {
    d.close("otro");
  }
}

async function acknowledge() {
  const d = $("dialogo");
  const number = Number(d.dataset.numero || 0);
  if (!number || number <= answeredMessage) return;
  answeredMessage = number;
  try {
    await post("/api/corridas/" + watched + "/aceptar", { mensaje: String(number) });
  } catch (e) {
    // Another tab may have answered first; the run goes on either way.
  }
}

function showPreview(v, fresh) {
  const has = v.paginas > 0;
  $("v-pendiente").hidden = !(has && v.pendiente_aprobacion);
  $("v-sin").hidden = has;
  $("v-con").hidden = !has;
  if (!has) return;
  $("v-total").textContent = String(v.paginas);
  $("v-pagina").max = String(v.paginas);
  $("v-lineas").hidden = !v.hay_lineas;
  const asking = v.pregunta;
  $("v-pregunta").hidden = !asking;
  $("v-respuesta").textContent = asking ? "" : v.destino === "disco"
    ? (v.impreso ? "El reporte se escribió en el PDF que se descarga." : "")
    : (v.impreso ? "Se pidió imprimir el reporte." : "El reporte no se imprimió.");
  if (fresh) {
    page = 1;
    drawPage();
    if (asking) {
      show("vista");
      $("v-hoja").focus();
    }
  }
}

function drawPage() {
  if (!view || !view.paginas) return;
  page = Math.min(Math.max(1, page), view.paginas);
  $("v-pagina").value = String(page);
  // "Ajustar al ancho" (the default): the page as wide as the screen's sheet, never wider.
  const fit = $("v-zoom").value === "ancho";
  $("v-imagen").classList.toggle("ajustada", fit);
  const asked = "/api/corridas/" + view.id + "/paginas/" + page + ".png?escala=" + (fit ? "100" : $("v-zoom").value);
  const alt = "Página " + page + " de " + view.paginas + " del reporte, " + runName(view);
  $("v-hoja").setAttribute("aria-label", alt);
  drawn = asked;
  blobUrl(asked).then((url) => {
    // Only the page last asked for is shown, whatever order the images come back in.
    if (drawn !== asked) return URL.revokeObjectURL(url);
    showImage(url);
    $("v-imagen").alt = alt;
    $("v-imagen").dataset.pagina = asked;
  }).catch((e) => { $("v-respuesta").textContent = e.message; });
}
let drawn = "";

function downloadOf(kind) {
  if (!view) return;
  const name = downloadBase(view) + (kind === "reporte.pdf" ? "-novedades.pdf" : "-lineas.csv");
  download("/api/corridas/" + view.id + "/" + kind, name).catch((e) => { $("v-respuesta").textContent = e.message; });
}

async function answerPrint(print) {
  try {
    await post("/api/corridas/" + watched + "/imprimir", { imprimir: print ? "si" : "no" });
    $("v-pregunta").hidden = true;
  } catch (e) {
    $("v-respuesta").textContent = e.message;
  }
}

async function cancelRun() {
  if (!watched) return;
  try {
    await post("/api/corridas/" + watched + "/cancelar");
  } catch (e) {
    $("p-cierre").textContent = e.message;
  }
}

function previewKeys(e) {
  if ($("vista").hidden || !view || !view.paginas) return;
  if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
  const steps = { ArrowLeft: -1, PageUp: -1, ArrowRight: 1, PageDown: 1 };
  if (e.key in steps) page += steps[e.key];
  else if (e.key === "Home") page = 1;
  else if (e.key === "End") page = view.paginas;
  else if (e.key === "+" || e.key === "-") {
    const zoom = $("v-zoom");
    zoom.selectedIndex = Math.min(zoom.options.length - 1, Math.max(0, zoom.selectedIndex + (e.key === "+" ? 1 : -1)));
  } else return;
  e.preventDefault();
  drawPage();
}

async function init() {
  for (const b of document.querySelectorAll("nav button")) b.addEventListener("click", () => show(b.dataset.screen, true));
  $("form-corrida").addEventListener("submit", startRun);
  $("nomina").addEventListener("change", showPayroll);
  $("periodo").addEventListener("change", showDates);
  $("destino").addEventListener("change", showDevice);
  $("cancelar").addEventListener("click", cancelRun);
  $("ir-vista").addEventListener("click", () => show("vista", true));
  $("dialogo").addEventListener("close", () => { if ($("dialogo").returnValue !== "otro") acknowledge(); });
  $("v-primera").addEventListener("click", () => { page = 1; drawPage(); });
  $("v-anterior").addEventListener("click", () => { page -= 1; drawPage(); });
  $("v-siguiente").addEventListener("click", () => { page += 1; drawPage(); });
  $("v-ultima").addEventListener("click", () => { page = view ? view.paginas : 1; drawPage(); });
  $("v-pagina").addEventListener("change", () => { page = Number($("v-pagina").value) || 1; drawPage(); });
  $("v-zoom").addEventListener("change", drawPage);
  $("v-imprimir").addEventListener("click", () => answerPrint(true));
  $("v-no-imprimir").addEventListener("click", () => answerPrint(false));
  document.addEventListener("keydown", previewKeys);
  $("v-pdf").addEventListener("click", (e) => { e.preventDefault(); downloadOf("reporte.pdf"); });
  $("v-lineas").addEventListener("click", (e) => { e.preventDefault(); downloadOf("lineas.csv"); });
  $("p-descargar").addEventListener("click", () => downloadOf("reporte.pdf"));
  $("form-ingreso").addEventListener("submit", signInForm);
  $("form-cuenta").addEventListener("submit", signInAccount);
  $("mi-contrasena").addEventListener("click", () => { $("co-error").textContent = ""; $("contrasena").showModal(); });
  $("form-contrasena").addEventListener("submit", changeOwnPassword);
  $("co-cancelar").addEventListener("click", () => $("contrasena").close());
  $("salir").addEventListener("click", signOut);
  // The key of the address printed by tavir serve: spent here, and dropped from the address bar
  // and the history entry at once.
  const hash = new URLSearchParams(location.hash.slice(1));
  const query = new URLSearchParams(location.search);
  const key = hash.get("clave") || query.get("clave");
  if (key !== null) history.replaceState(null, "", "/");
  if (key) {
    try {
      await signIn(key);
    } catch (e) {
      // A key already spent does no harm while this browser holds a live session.
      if (!session) return signedOut(e.message);
    }
  }
  if (!session) return signedOut("");
  await sessionOpened();
}

// The session is live: who it is and what they may do, and the lists of the Run screen.
async function sessionOpened() {
  try {
    me = await getJson("/api/sesion");
  } catch (e) {
    return;
  }
  document.body.classList.remove("sin-sesion");
  applyRights();
  if (!me.derechos.prueba) {
    show("corridas", false);
    return;
  }
  show("corrida", false);
  try {
    await loadCatalog();
  } catch (e) {
    $("error-corrida").textContent = "No se pudieron leer las listas: " + e.message;
  }
}

document.addEventListener("DOMContentLoaded", init);
