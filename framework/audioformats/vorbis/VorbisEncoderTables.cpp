#include "framework/audioformats/vorbis/internal/VorbisEncoderTables.h"

// Code lengths of the encoder's books, one letter per entry ('a' for 1 bit to 'x' for 24): the
// Huffman lengths of how often the encoder, choosing each partition's cheapest class, used each
// entry on a training set of signals (other espeak-ng texts and voices at 22.05, 44.1 and 48 kHz;
// sox plucked chords, pink, brown and white noise bursts, sweeps, tones and mixes other than the
// ones the tests judge), counted over two rounds of training, plus half a use so that every entry
// keeps a codeword. The floor books are shared by every quality; the residue books have a set per
// quality, as a quality's residue values lie in its own range.
namespace morvel::formats::vorbis::tables {

std::vector<std::uint8_t> lengthsOf(std::string_view letters) {
    std::vector<std::uint8_t> lengths;
    for (const char letter : letters)
        lengths.push_back(std::uint8_t(letter - 'a' + 1));
    return lengths;
}

const FloorLengths kFloorLengths = {
    "cddieeeieeehlkiieefjffeiffegkjhhegfhffehffdeihffjjijjjhjhifilkii",
    {"ffebbbcd", "jjjjjjjjcdcddddeeedeeeeefffffffg",
     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrddededededeefefefeffgfgegdgfgfgghghhihihjhkhjhkijiijijiijkikikjl"
     "knkmknnonornrorrrrrrrrrrrrrrqqqq"},
};

const ResidueLengths kResidueLengths[11] = {
    {
        // quality 0
        "bdhijjppcbfghhppgefjfmppgdgeklppjgggegppmhkgggppppppppppppppoooo",
        {"iimkhkmkllikieikhjlijjhklkmihkhdgihkhehdadhehkhigdhkhilklkhjjimjikieikiklkmkhkmii",
         "eghgegefeggdadggdfdgghhhg",
         "ommlkllmomjjjijjkmljhgggijlkigedegikjigdadgikkigfdegjkljigggijmmkjjijjlnnlllkklmn",
         "lmnnnpoomnqqonmnlnknllnnmmnqnmmmlmnljlllnlmmmlkljlmolkikkllkklkkiklonmkjhjjllljjhjlmnpmlljhijkki"
         "hjllmpmmllkighihgijllmnlmkjjigegegijjkmmmljjihfdadfhijjllpmljjigegegijjkmqmkkkjjgiiigjkkllmmomll"
         "hjkkkihllnnnpnoljkmmlmmkjloopopmklkmlkllklknopqpjmmnmnmlnolpkpqplpmlppmnmnnlmolqmnonqqpnmooqonqq"
         "m"},
        {"hjjjiijihigiihiihjjifgghfijjiheeegiiiigeaeghhiiheeehiijighghgijjgiihiigjhijjiijjg",
         "nnnnmmmmmmimmmmmhmmkeihifmmmmidddimmmmhdadimmmmkeeekmmmmhihihmmmmmmlmmmmmmmmmmmmm",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 1
        "begihkppebffihpphfehfjppgdgdikppggifdgnpkhjeffpppppppppppppppppo",
        {"iilkhjlklkhkhehjhjliijhjljmihkgdgihkhfhdadhfgkhigdgkhimklkhjiimjhjhehkhklkljhjmii",
         "fgjgehfgehfcacfgegegiijjj",
         "mllkjllmnkjjiijijlkihggghilkigedfgikkigdadgikkigfdegiklihggghjllkjjiijklmmlkjllmn",
         "jmnomonoopoommnmjljmmmonnnnonmmljllljlllnnmmmllkjlmnllikklkkklkkiklnnmlkhjjllkjjhklnmnnlkkgijjji"
         "gkklmnmmlkkighihgikklmmmlkjjihegehijjkkmlkkiihfdadghijkllnmkkjhgegegijjlmmmmmkkigiiigikklmnnmmll"
         "hijjjihllmnnmnmljklllklkjmmooonnkmkmlkklklkmoopnmmlmommmnnmmlprrmomnonnnnnommnmplonnppnonopoonnq"
         "l"},
        {"ghhhhiiighghhhhhghhhfgfgfhhhhgeedgghggfebefghhgfeeefghhhfgfgfhhighhghhghghihhhihg",
         "jooooooojoglljklhlomfihifloolidddilookhdadiloooieeeilooogihihooolmljllloooonnnnnm",
         "ggggggggggggggggggggggggggggggegggggggggbgggggggggggggggggggggggggggfffffffffffff",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 2
        "bgiihjppebfeihnpjfghfippgdgdhjppgfhfdfkpiiiefeippppppnpppppppppp",
        {"iimkhjmjlkijhfhjhiliijhjlklihjfdfihjhfhdadhfhjhifdfjhiljkjhjiiljhjhfhkhjljljhjlii",
         "fgjgfhffghecacegegegijjji",
         "llmllllllkjjjjjjilljihghhilljgedegjlkjgdadgjlkjgedegjlkihhghijlljjjjijklmllllllmm",
         "kmmmnnpnnnpnnmmnknjmlmnnlkmnnmlmjmnmilllllklmlklilmnllikkkkkkkkkilmnnmlkhjjkjkjjhklmnnmlkigiijjh"
         "gjklmnnllkjighihgijklmmmkkjjihfgfhijjkkllkjiihfdadfhijjkmmlkjihgegeghjkklnnmkjjigiiigijklnmnmlkj"
         "hijjjihkklmnmnmlikkkkkkjimnoponmkkklkkkkklkopoqolmlmlkkkmmmmlpononomnnmlmmnmmnnppoonoponmnopqooo"
         "o"},
        {"ghhhhhhhghghhghhghhhfgggfhhhgfeeefghggfebefgghgfeeefghhhfgfgfhhhghhghhghghhhhhhhg",
         "innlllmminhklkkkhnnkghhhglnnkhdddhkmmjhdadhjmmlheeeikmolhihihmnmilkklliojmmlkmmnk",
         "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiicdciiiiiigahiiiiiiieiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 3
        "bgmkijppfdefgjkpjeegglipidfchgpphfhedflpihidedhpopnllhkppppppppp",
        {"jjmkhjljkkijhfijhjliijhjkkljhjfdeihkhfhdadhfhkhifdfjiiljkkhjiiljhjifijiklkmjhklii",
         "ihkhiighgiecabeighgijkkkj",
         "llkkkklklljiiijjjklihgfghjkkigddegikkifcbcfikligeddgikkjhgfghjlkjjiijjkllllkkkkll",
         "jmmmmnnomnoomnmmjmillmnnmlmmnmllinllikllmllmmllkilmnmkhjkkkkklkjhlmmnmlihjjkkkjjgjllnmmljigijjji"
         "gjjllnmmlkjighihgijklmmmlkjjihfffhijjllmlkkiihfdadfhiijklmmljihgfffghjjlmmnmkjjihhihgijklnnnmljj"
         "hijjjihjklmnnmlkijkkkkkjillmnnmljkkkkkkkkkjmmoomklmmmmmllmllknpommmmnonmnommmnlomonnpnoomnnnooon"
         "m"},
        {"ghhhhhhhghghhghhghhgfgggfghhggeeefghggfebefgghgfeeefghhgfgggfghhghhghhghghhhhhhhg",
         "ilmmlmmmimikkjlkimmkgiihgkmmlhddehllkjgdadgjlmjiedeikmmlhihiilmmiklkkkinjmnmlmmli",
         "llllllllllllllllkkkkkkkkkkkkkkcdckkkkkkeaekkkkkkfdfkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 4
        "bgnklimpfeigghppjhdgfjkphffcggpphfgfdehphgidecgplppjjfhppppppppo",
        {"hiljhjkjjjhjhehjhilihjhjkjlihjgdgihjhehdadgfhkhigegjhiljkkhjiiljhihehjhjljlihklih",
         "hilhhihjiidcabekjkiljmlmj",
         "llkkkkllmljiiiiijkkigfffhilkifdddfikkhfdbdfhkkigdddfikljhgffgjllkjiiiijlmllkkklll",
         "immnoprpoqppnnmlimilmnoonnnoommlimmlikllmnmmmlkkilmmlkhjklllllkkhklnnlljhjjkkkkjhjllnmmlkjgijkji"
         "gjklmnonmkkighihgikklnonmlkjihggghikklmnmljiigfcadfgijjklnlljihgfggghijlmnnmljjihiiihjjklmnollkk"
         "ijjkjjikjlmnmmlkikkklllkjklnnnnljkklklklkkjmnonmkllmmlmnlllmknoolnmnrnnnnnmnnnlomnnooooppooopnnn"
         "m"},
        {"ghhhhhhhghgghghgghhgfgggfghhggefegghggfebefggggfeeefgghgfgggfghhgghghgghghhhhhhhg",
         "illlkllkilikkkkkilmjgihigjmmkiddeijlkigdadgjkkjiedeijklkiihiilmljjkjlkiljlmmkmmkj",
         "mmmmmmmmmmmmmmmmmmmmimkmimmmmmcdcmmmmmmdaemmmmmmeefmmmmmmmlllllllllllllllllllllll",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 5
        "ahmlmkkqgfjhijoqjhfifiqqkhicghoqigffdfhqiiieedgqkooliggqqqqqqqqq",
        {"ijlkhjljkjhjhehjhjlihjhkkjmjhjgdgihjhfhdadhfhjhigdgjhjljkjhjjiljhjhehjhjkjkjhjmji",
         "ghkhgihhgicbbbdjhhhkikjki",
         "lkjjjjkklkihhhhhikkhgfffghkjhfdddfhjjhedcdegjjhfdddfhjkigfefghkkihhhhhiklkkjjjjkl",
         "jmmmonpponnonmnljmjllmnmmnmmmmlmjmmljkklmkmlmlkkjlmnlkikjkkkkkjjiklmnmljijijkkjjijklnnmkjihhijih"
         "hijlmommmjiigghggijjlnnnlkjjhgfffgijjkmnmkjihfdcbcdfhijlmnlkjihgfffghijkmnnlkjjihhhhhijjklmmmkkj"
         "iiijiiikkkmnnmlkkkjjkjkjjklmnmllkkkkkkkkkkklmoomklllmmmllmllknonllmmnonnmnmmmmlomnnnoonooonnnmno"
         "n"},
        {"ghhhhhhhghgggghgfhhgfgggfghhggefegghggfdbdfgggggfffggghgggggggghgghghgghghhhhhhhg",
         "iklkkklkijhjkjkjhjkjghhhgjkkjhddehjkjigdadgijkjheeehjkkkhihihkkljkkjjjilikllkllki",
         "nnnnmmmmmmlmmmmmmmmmgkijgmmmmmcddmmmmmldadkmmmmmeeemmmmmmjijmmmmmmmlmmmmmmmmmmmmm",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 6
        "bflnmkjpeekhkjmphhgighppighcggopigffcehpihidecfpjpmkhffppppppppo",
        {"iijjgjkjkjhjhfhihjkiiigjljkihigdgihjgfgdadhfgjhigdgjhikjkjhjiijihjhfhjhjjjkihjlii",
         "fhihfhfgfhdcacdhgggiiijji",
         "kkjjjjjkkjihhghhikjhffffghjjhfdddfhjihedcdfgjjhfdddfhjjhgffffhjkihhghhikkkjjjjjjk",
         "komnooooqppooonnknjmmmmononnnmlmkmnmjlllmmmmmlllklommljkkkklkkkkjkmnnmlkijjkkkjjiklmnnnljjhiijji"
         "hjjlmpnnlkihghhhghjjlmnmlkjihgegeghijklmllkihfdcbcdfhiklmnlkihggfgffghjklnmmkjjihhihhijjklnnmlkk"
         "jijjjijkklmnnmnlkkkkkkkkllmmnommllllklkkkllmnnonmmmmmmmmmmmnmononoomnooonnonnmnpooooqppppoooooop"
         "n"},
        {"fhhhhhhhggfgggggfghgfgggfghgggdfdgggggfecefggggfefefggggfgggfgggggggggggghhhghhgg",
         "iklkkkkjikhjkjkjhkkjghhhgjkkjhddehjkjigdadgijkjheeeijkkkhihihkkkijkjkkikiklkjkkki",
         "oonnnnnnnnjnkklnjnnnhkijhnnnnjcddjnnnnidadinnnnkeeeknnnnjjijjnnnnnlkknnnnnnnmnnnn",
         "ggggggggggggggggggggggggggggggggggfffffffffffffffffffffffffffffffffffffffffffffff"},
    },
    {
        // quality 7
        "bgknmmjqfdhhkklqhghjiinpihicgfppihggcfhpkihdecfpiokkheempppppppp",
        {"ijjkfjlklkikifikikjjikgjlkljijfdfjikgffdadhfhkiifdfkijlkkkhjjjljijifijikkkljgkljj",
         "fhihfhefeiecacehfffiiiiii",
         "kjiiiijjkjihgghhijjhffefghjigfedefgiigedcdegiigfeddfgijhgfeffhijihggghijkjjiiijjk",
         "knnonqopqqpppnnnkmkmmmnnnopopnmmknnmjlllmmmmnlllklmnmkjkkkkkklkkjllnnmlkijjklkjjijkmoomljihijjii"
         "hijknnnnlkjhghihghjjlnommkjihgfgfghijklmlljigedcbcdegikklmlkihggfgfgghiklmmmkjjihhihhijjlmmnmllk"
         "jijjjijkllmnpnmlkkkklkkkllmnnonmllkkkkkkkllmnnnnmmmmmmnmmnmmmnoonnmnpoooooonmoosppsopopropoopnoo"
         "o"},
        {"ggghghggfgfgggggfgggegggfggggfefefggggfecefggggfefefggggfgggfggggggggggggghhghhgg",
         "ikllklkkikhjkjkjhkkjghhhgjkkjhedehjkjigdadgijkjhedehjklkhihihkkkijkjkjikikllkllki",
         "loomlloonokoolmojoonhjijhoooojcddkmoolidadiloookeeekonomikijioooommlomooooollmooo",
         "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhehhhhhhhhahhhhhgggeggggggggggggggggggggggggggggggg"},
    },
    {
        // quality 8
        "bhinknjqfdghjklqgggjiiqqhhjdgelqhhhfcfhqkiidecfminqjhedkqoqqppop",
        {"jkjkgjklklilifijijkjijgjkkkjijfdfjilgffdadgfgkijfdflijkklkgkjjklikifikikkklkgkkjj",
         "ehjgehegehfcaceifgfiijjji",
         "jjiiiiijjjhhggghhjigffeffhiigfedefgiigedcdegiigfedefgiihfffffhijhggggghjjjiiiiijj",
         "lnnonqqsoqpsnonnlmkmlnoonpnoonmmkmnmklllmmmmmmllkmmnlljkkkklklkkjlmmnmlkijjkkkjjikkmnomkjjhiijji"
         "hjjkmonnljjighhhgijjlnnnmkjihgfgfghijklmmkjhgedcbcdeghjllmlkihggfgfgghiklmmlkjjihhihhijjklnommlk"
         "jiijjijklmnnnnmllkkkkkkkllmnopnnllkkkkkkkklnppponnmmmmmmmmmnmnpqopnnonooooonooooqqooqqpqqpoqqopq"
         "r"},
        {"fgghghhgfgfgggggfgggefgfegggggefegggggfecefggggfffefggggfgggfggggggggggggghhhhhgg",
         "hjkkjkkjhjhjjjjjhjkighhhgikjjhedehjjjigdadgijjiheeehjjkjghhhgjkkijjjjjikijkkjkkjh",
         "lpnnlmmpkmjklklkippkgjiiglpmmjcddilnljhdadhjmmnifefilppphiijhmoomkljlklomolnlomol",
         "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhedfhhhhhhhaehhhhhhhdhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhg"},
    },
    {
        // quality 9
        "bgllnnjnfdiimllpjgfjgnmnihifigkpihfjdeipjhjfebelinnkhddhmnpoolik",
        {"iljmflilkljligjkilikjkfkjljkikifiiiifgffafdgdjijifijijjljjdigkglikigiljmjljjdjgkg",
         "gfnggeckdehdadhgejehjnlmj",
         "kkjjjjjjkjihhhhhijjigfffghjjhgedefhjjhfdbdfhjjhfdddfhjjhgffgghjkihhhihikkjjjjjjkk",
         "kmnmopsqppqsnnmnkmklmlnnnnnnnmmlklmlilllmmnmmllkjlmmllikkllmllkkiklmmlkkhkklmmkkhkklmllkjjgjkkkj"
         "gjjklmlljjihfhkhfhijklljiihhgfdidfghhijjiihgffedbdeffghiijihhggffiffghhhijkjjiiiijjjiiiijjklkkjk"
         "jjkkkjjkjkllmmmllkmlnllllllmmnnmmlklllllkllmononnllmmmmmlmllmnoonnmmnpnpnnpmmmnpoooopqoooroppmnn"
         "o"},
        {"fgggggggfgfgggggfgggfgggfggggfefefggfffedeffffffffffffggfgggfgggggggggggfgggggggf",
         "ijjkkkkjijhijjjihjjighhhgijjihedehijiigdadgiijiheeehijjihhhhhijjijjjjiijijkjjjkji",
         "ilomllmlilhkkjljhmolgihigknmkidddhklkjgdadhjkmjieeeijmolhihihlonikkkkkjmjlmmkmmmj",
         "jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjdcdjjjjjjdaejjjjjjfdgjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj"},
    },
    {
        // quality 10
        "bjolnokmfgjjmmlnihejjmoojjigjilnjhhidgjoiijhfbeiinqkjcchlooqpjfh",
        {"hjhjfjkjkjhjhfhjhjhkhifjjjjihjhegihifffeaeefejhigehihikjjjfiijhjhihfhkijjkjieiiji",
         "ignfjjdmejleadlfcmcfjnnnj",
         "mlklkjjkkmjihhhiilkigfffgikkhfedefhkjhfdbdfhjjhfdddfhkihgfffghilihhhhijllkkkjjkkl",
         "immopprpopnrpoomimimpnopnooopmnmhnmmhlmlmnnommmlhlnlkkhklmmmmlkkhklllkjjgijlmljigjjklkjiiighkkkh"
         "giiijknkigggegjgfgggikmroligfecicefgilmoppmlkifdcdfiklnnopnmmkigeiegiklnnnpnnkiihkjjhhiknpoomjjl"
         "jhkkkhjljklnmlomljlmlllklmnllpoomllmmmlmkllnnrrpnmnnoonnnnmnoooroponoooopoonprornppoqooonqoooppp"
         "o"},
        {"fgggggggfgfgggggfgggfgggfggfffffffffffffdfffffffffffffgffgggffggfgggggfgfgggggggf",
         "hiiiiiiihihiiiiihiihggggghiihgdeeghiihfcbcfhiihgeeeghiiigggggiiihiiiiihihiiiiiiih",
         "iklllllkilijkjkjhkmjgihigjllkidddijlkigdadhjkkjieeeijklkiihiiklljkljlkjljkllllmki",
         "llllllllllllllllllllijhlhlllllcddlllllldaelllllledelllllllhlllllllllllllllllllllk"},
    },
};

}  // namespace morvel::formats::vorbis::tables
