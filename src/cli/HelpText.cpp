/*
 * Supplies the two fixed texts sonvia-convert can show about itself, the German help and the
 * version line. Both functions take no arguments, read no settings and return a string that
 * already ends in a line break, so a caller can print it unchanged. The help states option names,
 * defaults, ranges and exit statuses as plain prose, which makes it a second copy of rules that
 * the option parsing and the conversion apply; it has to be edited together with them.
 */
#include "HelpText.h"

namespace sonvia::cli {

// The text is one constant and is not assembled from FormatNamesText(), QualityRangeOf() or
// LongOptionNames(), although it covers the same ground: a new format or a changed quality scale
// must be entered by hand in the -f and -q entries. A new long option also affects the
// abbreviations promised here. --m already fits both --mask and --mirror, while --mi fits only
// --mirror; an added name beginning with --mi would take that short form away.
std::string HelpText() {
  // In a raw string, line breaks and quotes stand for themselves, and the text starts right after
  // the opening parenthesis so that no empty line precedes the usage line. A closing parenthesis
  // directly followed by a double quote would end the literal early; ("done") is harmless because
  // its quote comes first. Descriptions start after 27 characters; the widest entries, such as
  // --mirror BIBLIOTHEK, take 25. The signal statuses are 128 plus the signal number: SIGINT 2
  // gives 130, SIGPIPE 13 gives 141, SIGTERM 15 gives 143.
  return R"(Aufruf: sonvia-convert [OPTIONEN] DATEI|ORDNER...

Konvertiert Audiodateien ohne Fenster, mit denselben Einstellungen und Namen
wie Sonvia. Ordner werden mit ihren unterstützten Dateien konvertiert,
Unterordner eingeschlossen, in Namensreihenfolge (mp3 wav wma ogg aac mp4 mp1
mp2 aiff flac ape mpc m4a m4b aif oga opus; versteckte Dateien nicht). Die
Einstellungen kommen aus settings.ini im aktuellen Ordner. Ohne diese Datei
gelten die Vorgaben des Fensters, und die Ausgabedateien kommen in den aktuellen
Ordner.
Lange Optionen dürfen abgekürzt werden, solange sie eindeutig bleiben.

Einstellungen:
      --settings DATEI     diese Einstellungsdatei statt ./settings.ini
  -f, --format FORMAT      mp3, wav, wma, ogg, aac, mp2, flac, opus oder alac
                           (Vorgabe: mp3); flac und alac verlustfrei, jede
                           Datei Sample für Sample geprüft
  -o, --output ORDNER      Ausgabeordner (Vorgabe: der Ausgabeordner der
                           Einstellungen; ohne Einstellungsdatei der aktuelle
                           Ordner); ein fehlender Ordner wird angelegt, wenn
                           sein Elternordner besteht
      --beside-source      jede Ausgabedatei neben ihre Quelldatei
      --keep-tree          die Ordner unter jedem Ordner-Argument im
                           Ausgabeordner nachbilden
      --no-keep-tree       nichts nachbilden, auch wenn die Einstellungen es
                           verlangen
      --mask MASKE         Namen nach der Maske, z.B. "[Interpret] - [Titel]";
                           Marken: [Interpret] [Titel] [Album] [Jahr] [Genre]
                           [Track-Nr]
      --keep-names         Namen wie die Quelldateien
  -b, --bitrate KBIT       Bitrate für das Format (der nächste Listenwert; AAC
                           durchschnittlich, Opus 6-256 im eingestellten
                           Modus, die anderen konstant)
  -q, --quality N          Qualität für das Format (variable Bitrate): MP3 0-9,
                           Ogg 0-100, WMA 0-100, AAC 10-500, MP2 1-99
      --aac-container TYP  aac, mp4, m4a oder m4b
      --flac-level N       FLAC-Kompressionsstufe 0-8 (Vorgabe 5)
      --opus-bitrate KBIT  Opus-Bitrate 6-256 für Stereo (Vorgabe 128)
      --opus-mode MODUS    vbr, cvbr oder cbr (Vorgabe vbr)
      --tag FELD=WERT      ein Tag für alle Dateien setzen; FELD: artist,
                           title, album, genre, year, track (mehrfach möglich)
      --carry-over         Cover und weitere Tags der Quelle mitnehmen, auch
                           wenn die Einstellungen es nicht tun
      --no-carry-over      nur die sechs Tags schreiben, kein Cover und keine
                           weiteren Tags
  -j, --jobs N             so viele Konvertierungen gleichzeitig; 0: so viele
                           wie Prozessorkerne (Vorgabe: wie in den
                           Einstellungen; ohne Einstellungsdatei 0)
      --replaygain ART     Lautheit beim Konvertieren messen und als
                           ReplayGain-Tags schreiben: off (nicht, Vorgabe ohne
                           Einstellungsdatei), track (Titel) oder album (Titel
                           und Album: Titel mit gleichem Album und
                           Album-Interpreten aus einem Ordner)

Ablauf:
      --delete-source      Quelldatei nach erfolgreicher Konvertierung löschen
      --keep-source        Quelldateien behalten, auch wenn die Einstellungen
                           sie löschen
      --skip-existing      vorhandene Ausgabedateien stehen lassen (sonst
                           ersetzt)
      --existing ART       vorhandene Ausgabedateien: replace (ersetzen,
                           Vorgabe), skip, number (neuer Name mit Zähler wie
                           (2)) oder fail (Fehler)
      --dry-run            nur zeigen, welche Datei wohin käme (mit --mirror:
                           was zu tun wäre); nichts schreiben
      --from-list DATEI    Pfade zeilenweise aus DATEI lesen ("-":
                           Standardeingabe)
  -0, --null               die Pfade der Liste enden mit NUL statt mit einem
                           Zeilenumbruch (find -print0): so geht jeder Name

Spiegel:
      --mirror BIBLIOTHEK  den Ausgabeordner (-o) zum konvertierten Abbild der
                           Bibliothek machen und aktuell halten: nur neue und
                           geänderte Dateien konvertieren, geänderte Tags ohne
                           neue Kodierung schreiben, die Ordner nachbilden;
                           Dateien, die der Spiegel nicht angelegt hat, bleiben
      --prune              Ausgabedateien entfernen, deren Quelle fehlt (sonst
                           nur als verwaist gemeldet)
      --copy-same-format   Quellen, die schon im Zielformat sind, kopieren
                           statt neu kodieren
      --no-folder-images   Ordnerbilder (cover.jpg, folder.png ...) nicht
                           mitkopieren
      --shard K/N          nur Teil K von N der Bibliothek (Job-Arrays, mehrere
                           Rechner an einem Spiegel); jeder Teil hat seine
                           eigene Aufzeichnung

Ausgabe:
      --quiet              nur Fehler ausgeben
      --json               ein JSON-Objekt je Zeile und Ereignis; jede fertige
                           Datei ("done") nennt unter "tags" die übernommenen
                           ("kept") und die weggelassenen Tag-Schlüssel
                           ("dropped") und die Zahl der Bilder ("pictures"),
                           mit --replaygain unter "replaygain" die gemessenen
                           Werte; jedes Album ("album") seine Werte
  -h, --help               diese Hilfe
  -V, --version            die Version

Ist die Standardfehlerausgabe ein Terminal, zeigt sie den Fortschritt.

Exit-Status: 0 alles konvertiert, 1 mindestens eine Datei nicht, 2 falscher
Aufruf, 130 nach Strg+C (SIGTERM: 143, SIGHUP: 129; 141, wenn niemand mehr
die Standardausgabe liest).

Beispiele:
  sonvia-convert -f ogg -q 50 -o ~/Musik-ogg --keep-tree ~/Musik
  find ~/Musik -name '*.flac' -print0 |
    sonvia-convert -0 --from-list - -f mp3 -b 192 -o /srv/mp3
  sonvia-convert --mirror ~/Musik -o /media/stick -f mp3 -b 192 --prune
)";
}

// SONVIA_VERSION has to be a macro that expands to a string literal, because neighbouring literals
// are joined at compile time; a number or a variable in its place would not compile.
std::string VersionText() {
  // The blank between the closing quote and the macro name is required, since C++ would otherwise
  // read the name as the suffix of a user-defined literal. A macro value of "1.2" would give
  // "sonvia-convert 1.2" and a line break.
  return "sonvia-convert " SONVIA_VERSION "\n";
}

}  // namespace sonvia::cli
